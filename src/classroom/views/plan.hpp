#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "classroom/planner.hpp"
#include "classroom/views/programs.hpp"
#include "classroom/views/slots.hpp"

namespace reva::classroom {

struct ClassroomPlanView : WeeklyPlan {
  /// The class and its study times after a commit. A preview has neither.
  std::optional<ClassroomProgramView> program;
  std::optional<std::vector<ClassroomSlotView>> schedule;
};
BOOST_DESCRIBE_STRUCT(ClassroomPlanView, (WeeklyPlan), (program, schedule))

/// `plan_week`, with what a commit has made of the class.
ClassroomPlanView plan_schedule(Connection& db, const PlanClassroomScheduleInput& input,
                                std::string_view today, Instant now);

}  // namespace reva::classroom
