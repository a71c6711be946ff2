#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "catalog/catalog.hpp"
#include "storage/sqlite.hpp"

namespace reva::classroom {

inline constexpr std::int64_t min_session_minutes = 10;
inline constexpr std::int64_t max_session_minutes = 480;

constexpr bool valid_session_minutes(std::int64_t minutes) {
  return minutes >= min_session_minutes && minutes <= max_session_minutes;
}

/// A programme: the settings that the classroom keeps for one course of the catalogue.
struct ProgramRow {
  std::string subject_id;
  catalog::SubjectKind kind{};
  std::string label;
  std::string native_label;
  std::string short_code;
  /// Whether the class runs on its weekly study times.
  bool enabled = false;
  std::string agent;
  std::string model;
  std::string custom_agent_bin;
  std::string prompt_profile;
  std::string prompt_version;
  std::int64_t session_minutes = 0;
  std::string learning_goal;
  std::int64_t target_weekly_minutes = 0;
};
BOOST_DESCRIBE_STRUCT(ProgramRow, (),
                      (subject_id, kind, label, native_label, short_code, enabled, agent, model,
                       custom_agent_bin, prompt_profile, prompt_version, session_minutes,
                       learning_goal, target_weekly_minutes))

/// The catalogue's course. An id that it does not know is refused.
/// The class of the catalogue, which a page may name after a restore took it away: that is
/// refused in words.
const catalog::CourseDefinition& subject(std::string_view subject_id);

/// Every course has its row from start-up on; an id that names none, as a page may still name a
/// class that a restore took away, is refused in words.
ProgramRow program_row(Connection& db, std::string_view subject_id);

/// Gives the course a programme with this tutor if it has none, and brings what the programme
/// copies from the catalogue up to date. The learner's own settings are never touched.
void ensure_program(Connection& db, const catalog::CourseDefinition& course, std::string_view agent,
                    std::string_view model, std::string_view custom_agent_bin);

/// The programme's prompt profile with its version: "classroom.javascript.v1".
std::string profile_version(const ProgramRow& program);

/// A generation contract with the learner's goal in front, if there is one.
std::string contract_with_goal(const ProgramRow& program, std::string_view contract);

/// The level of a stored lesson that names none.
constexpr std::string_view standard_level() { return "standard"; }

}  // namespace reva::classroom
