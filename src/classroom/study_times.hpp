#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/programs/slot_rows.hpp"

namespace reva::classroom {

struct UpsertClassroomSlotInput {
  /// Absent for a new study time.
  std::optional<std::int64_t> id;
  std::string subject_id;
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
  Weekdays weekdays;
  bool enabled = false;
  Durations durations;
  StartTexts starts;

  static constexpr json::Rules json_rules{.defaulted = "durations starts"};
};
BOOST_DESCRIBE_STRUCT(UpsertClassroomSlotInput, (),
                      (id, subject_id, hour, minute, weekdays, enabled, durations, starts))

/// Adds or edits a study time and gives its id. An edit makes a planned one the learner's own.
std::int64_t upsert_slot(Connection& db, const UpsertClassroomSlotInput& input);

/// Deletes a study time, unless a lesson of it is open. One that does not exist is already gone.
void delete_slot(Connection& db, std::int64_t id);

/// The unchecked writes behind those two and the planner, in the caller's transaction.
std::int64_t insert_slot(Connection& db, std::string_view subject_id, const WeeklyPattern& pattern,
                         bool enabled, SlotSource source);
/// Takes the pending appointments with it. Those that were started, ended or missed stay.
void remove_slot(Connection& db, std::int64_t id);

}  // namespace reva::classroom
