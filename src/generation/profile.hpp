#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "agents/selection.hpp"

namespace reva::generator {

/// Who writes for a class, and under which name the calls are recorded.
struct GenerationProfile {
  agents::Choice agent() const { return {runner, model, custom_bin}; }
  std::string owner_key() const;
  /// The line that names an engineering lesson in later prompts and in failure messages.
  std::string course_context(std::string_view contract) const;

  std::string subject_id;
  std::string runner;
  std::string model;
  std::string custom_bin;
  std::string profile_version;
  std::optional<std::string> session_id;
};

}  // namespace reva::generator
