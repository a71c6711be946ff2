#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/programs/program_row.hpp"
#include "domain/programs/weekly_pattern.hpp"

namespace reva::classroom {

/// Who wrote a study time. The planner replaces its own and never touches the learner's.
enum class SlotSource { Manual, Planned };
BOOST_DESCRIBE_ENUM(SlotSource, Manual, Planned)

/// A weekly study time with its programme, whose lesson length is the `session_minutes`.
struct SlotRow : WeeklyPattern {
  std::int64_t id = 0;
  std::string subject_id;
  std::string label;
  std::string short_code;
  catalog::SubjectKind kind{};
  bool enabled = false;
  bool program_enabled = false;
  SlotSource source{};
  /// Grows with every edit, which is how an appointment notices that it is out of date.
  std::int64_t revision = 0;

  /// Whether it makes appointments.
  bool active() const { return enabled && program_enabled; }

  static SlotRow from_row(const db::Row& row);
};

/// Every study time, ordered by its default start.
std::vector<SlotRow> slot_rows(Connection& db);
/// The class's enabled study times, whether or not its programme is on.
std::vector<SlotRow> enabled_slots(Connection& db, std::string_view subject_id);

bool owns_slot(Connection& db, std::string_view subject_id, std::int64_t slot_id);
bool has_enabled_schedule(Connection& db, std::string_view subject_id);
std::int64_t weekly_minutes_scheduled(Connection& db, std::string_view subject_id);
/// The most frequent length among the class's study days; of equally frequent ones, the shortest.
std::optional<std::int64_t> usual_day_minutes(Connection& db, std::string_view subject_id);
/// The distinct starts of all active study times, ascending: when the system must wake the desk.
std::vector<ClockTime> all_schedule_times(Connection& db);

/// Makes the class's usual day its lesson length.
void follow_schedule_length(Connection& db, std::string_view subject_id);
/// Switches the programme off and pauses its class once no enabled study time is left.
void pause_without_schedule(Connection& db, std::string_view subject_id);

}  // namespace reva::classroom
