#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "portability/programs.hpp"

namespace reva::domain::portability {

/// How the desk reads a setting and shows it elsewhere.
enum class Shown { Text, Runner, Runners, Dollars, OnUnlessFalse };

/// A setting of the desk's own that steers it, kept under one key.
struct SteeringSetting {
  std::string_view key;
  /// In plain words, and no other setting's.
  std::string_view name;
  bool Taken::*group;
  Shown shown = Shown::Text;
  /// Part of the desk's tutor, which a desk never set up has none of: it is chosen at the setup.
  bool of_desk_tutor = false;
};
/// The tutor and its command go together: a desk that keeps its own command keeps its own tutor.
inline constexpr SteeringSetting steering_settings[] = {
    {"agent", "the tutor", &Taken::programs, Shown::Runner, true},
    {"model", "the tutor's model", &Taken::programs, Shown::Text, true},
    {"custom_agent_bin", "the tutor's custom command", &Taken::programs, Shown::Text, true},
    {"codex_bin", "the Codex path", &Taken::programs},
    {"agent_fallback", "the fallback tutor", &Taken::programs, Shown::Runner},
    {"agent_fallback_model", "the fallback tutor's model", &Taken::programs},
    {"video_runner", "the video runner", &Taken::programs, Shown::Runner},
    {"video_model", "the video runner's model", &Taken::programs},
    {"search_provider", "the web search engine", &Taken::search},
    {"searxng_url", "the web search address", &Taken::search},
    {"agent_budget_monthly_usd", "the monthly tutor budget", &Taken::spending, Shown::Dollars},
    {"agent_budget_acknowledged_unknown", "the tutors accepted without a known cost",
     &Taken::spending, Shown::Runners},
    {"openrouter_free_only", "free OpenRouter models only", &Taken::spending, Shown::OnUnlessFalse},
    {"video_budget_monthly_usd", "the monthly video budget", &Taken::spending, Shown::Dollars},
    {"video_consent_version", "the read mark of the video cost notice", &Taken::spending},
};

/// A setting's value as the desk reads it and shows it elsewhere; empty where it reads as none.
std::string shown(const SteeringSetting& setting, const std::optional<std::string>& value);

/// The custom runner's setup, whose models come with the archive and whose command is a program.
inline constexpr std::string_view setup_command_name = "the Custom CLI’s command";

/// Names a class as the class list does: one of the learner's own by its label, a built-in one as
/// the catalogue names it, and any other by its id.
class ClassNames {
 public:
  /// The labels of the learner's own classes, by their ids.
  using Labels = std::map<std::string, std::string, std::less<>>;

  explicit ClassNames(Labels own) : own_(std::move(own)) {}
  /// The own classes that the database holds.
  static ClassNames of(Connection& db);
  /// The label that the class list gives an own class of this draft, if it reads.
  static std::optional<std::string> own_label(std::string_view draft_json);

  std::string operator()(std::string_view course) const;

 private:
  Labels own_;
};
}  // namespace reva::domain::portability
