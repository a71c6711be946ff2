#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/programs/weekly_pattern.hpp"
#include "storage/sqlite.hpp"

/// Enabled study times never share a minute of the week.
namespace reva::classroom {

/// A study time that is not stored yet, or not as it stands here.
struct ScheduleCandidate : WeeklyPattern {
  std::string subject_id;
};

/// The stored study times that a check leaves out.
struct ConflictScope {
  std::vector<std::int64_t> excluded_slot_ids;
  /// A class whose planned study times are about to be replaced.
  std::optional<std::string> replacing_planned_of;
};

/// One day of a candidate, and the day of a stored study time that it runs into.
struct ScheduleConflict {
  Weekday weekday = 0;
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
  std::string subject_id;
  std::string label;
  std::int64_t with_slot_id = 0;
  std::string with_subject_id;
  std::string with_label;
  Weekday with_weekday = 0;
  std::uint32_t with_hour = 0;
  std::uint32_t with_minute = 0;
  std::int64_t with_session_minutes = 0;

  bool operator==(const ScheduleConflict&) const = default;
};
BOOST_DESCRIBE_STRUCT(ScheduleConflict, (),
                      (weekday, hour, minute, subject_id, label, with_slot_id, with_subject_id,
                       with_label, with_weekday, with_hour, with_minute, with_session_minutes))

/// Compares candidates of one class with the stored study times, never with each other. Those of
/// other classes count while their programme is on; the class's own count even while it is off.
std::vector<ScheduleConflict> schedule_conflicts(Connection& db,
                                                 const std::vector<ScheduleCandidate>& candidates,
                                                 const ConflictScope& scope);

/// What the class's study times would run into if it were on, with lessons of this length.
std::vector<ScheduleConflict> activation_conflicts(Connection& db, std::string_view subject_id,
                                                   std::int64_t session_minutes);

/// Names the first conflict and counts the others. Empty when there is none.
std::string conflict_message(const std::vector<ScheduleConflict>& conflicts);
/// Refuses with that message, if there is any conflict.
void refuse_conflicts(const std::vector<ScheduleConflict>& conflicts);

}  // namespace reva::classroom
