#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/time.hpp"
#include "domain/programs/program_row.hpp"
#include "generation/profile.hpp"

namespace reva::classroom {

struct ConfigureClassroomInput {
  std::string subject_id;
  bool enabled = false;
  std::string agent;
  std::string model;
  std::string custom_agent_bin;
  std::int64_t session_minutes = 0;
  /// For a language only, where an absent value stays as it is.
  std::optional<std::string> start_level;
  std::optional<std::string> target_level;
  std::optional<std::int64_t> weekly_minutes;

  static constexpr json::Rules json_rules{.defaulted = "custom_agent_bin"};
};
BOOST_DESCRIBE_STRUCT(ConfigureClassroomInput, (),
                      (subject_id, enabled, agent, model, custom_agent_bin, session_minutes,
                       start_level, target_level, weekly_minutes))

/// Applies the learner's settings to the programme and its class, all or nothing. Where the class
/// has study times, their usual length prevails over `session_minutes`.
void configure_program(Connection& db, const ConfigureClassroomInput& input, std::string_view today,
                       Instant now);

/// Passes a language's classroom settings on to its language programme, with the levels and the
/// weekly minutes that are given. Runs in the caller's transaction.
void configure_language(Connection& db, const ConfigureClassroomInput& input,
                        std::string_view today);

generator::GenerationProfile generation_profile(const ProgramRow& program);

}  // namespace reva::classroom
