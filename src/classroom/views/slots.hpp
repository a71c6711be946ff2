#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/programs/slot_rows.hpp"
#include "domain/schedule/occurrence.hpp"

namespace reva::classroom {

/// A weekly study time, with its state on the study day.
struct ClassroomSlotView {
  std::int64_t id = 0;
  std::string subject_id;
  Durations durations;
  StartTexts starts;
  std::string label;
  std::string short_code;
  catalog::SubjectKind kind{};
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
  Weekdays weekdays;
  /// The study time's own switch, whether or not its programme is on.
  bool enabled = false;
  /// Whether its time has come and no lesson has taken it yet.
  bool owed = false;
  std::string next_fire_at;
  bool in_progress = false;
  SlotSource source{};
  /// Of the day's appointment, if there is one.
  std::optional<std::string> occurrence_id;
  std::optional<domain::schedule::Disposition> disposition;
};
BOOST_DESCRIBE_STRUCT(ClassroomSlotView, (),
                      (id, subject_id, durations, starts, label, short_code, kind, hour, minute,
                       weekdays, enabled, owed, next_fire_at, in_progress, source, occurrence_id,
                       disposition))

/// Every study time, ordered by its default start. On a debug day, nothing waits for the clock.
std::vector<ClassroomSlotView> slot_views(Connection& db, std::string_view today, bool debug_day,
                                          LocalTime now);

}  // namespace reva::classroom
