#pragma once

#include <string>
#include <string_view>

#include "portability/programs.hpp"

namespace reva::domain::portability {

/// A setting of the desk's own that steers it, kept under one key.
struct SteeringSetting {
  std::string_view key;
  /// In plain words.
  std::string_view name;
  bool Taken::*group;
};
inline constexpr SteeringSetting steering_settings[] = {
    {"custom_agent_bin", "the custom runner command", &Taken::programs},
    {"codex_bin", "the Codex path", &Taken::programs},
    {"search_provider", "the web search engine", &Taken::search},
    {"searxng_url", "the web search address", &Taken::search},
    {"video_budget_monthly_usd", "the monthly video budget", &Taken::spending},
    {"video_consent_version", "the read mark of the video cost notice", &Taken::spending},
};

/// The custom runner's setup, whose models come with the archive and whose command is a program.
inline constexpr std::string_view setup_command_name = "the custom runner command";

/// A class as the catalogue names it, or by its id where this build does not have it: never by
/// the label an archive gives it.
std::string class_name(std::string_view course);
/// "the custom command of “German”"
std::string command_name(std::string_view class_name);

}  // namespace reva::domain::portability
