#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domain/programs/conflicts.hpp"

/// The planner turns the times at which the learner is free into study times of a class.
namespace reva::classroom {

struct AvailabilityWindowInput {
  Weekdays weekdays;
  std::uint32_t start_hour = 0;
  std::uint32_t start_minute = 0;
  std::uint32_t end_hour = 0;
  std::uint32_t end_minute = 0;
};
BOOST_DESCRIBE_STRUCT(AvailabilityWindowInput, (),
                      (weekdays, start_hour, start_minute, end_hour, end_minute))

struct PlanClassroomScheduleInput {
  std::string subject_id;
  std::string learning_goal;
  std::int64_t target_weekly_minutes = 0;
  std::vector<AvailabilityWindowInput> windows;
  /// Whether to store the plan. Otherwise it is only shown.
  bool commit = false;

  static constexpr json::Rules json_rules{.defaulted = "learning_goal"};
};
BOOST_DESCRIBE_STRUCT(PlanClassroomScheduleInput, (),
                      (subject_id, learning_goal, target_weekly_minutes, windows, commit))

struct PlannedSlotView {
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
  Weekdays weekdays;
};
BOOST_DESCRIBE_STRUCT(PlannedSlotView, (), (hour, minute, weekdays))

struct WeeklyPlan {
  /// One for each distinct start of a window, earliest first.
  std::vector<PlannedSlotView> slots;
  std::int64_t total_weekly_minutes = 0;
  std::int64_t target_weekly_minutes = 0;
  bool meets_target = false;
  std::vector<ScheduleConflict> conflicts;
};
BOOST_DESCRIBE_STRUCT(WeeklyPlan, (),
                      (slots, total_weekly_minutes, target_weekly_minutes, meets_target, conflicts))

/// Lays the plan out. A commit refuses any conflict, and otherwise stores the goal and the target
/// and replaces the class's planned study times. Joins the caller's transaction if one is open.
WeeklyPlan plan_week(Connection& db, const PlanClassroomScheduleInput& input,
                     std::string_view today, Instant now);

}  // namespace reva::classroom
