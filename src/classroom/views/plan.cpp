/*
 * Plans a class's week and, on a commit, reads the class and its study times back inside the same
 * transaction, so that the view shows what plan_week has just written.
 */
#include "classroom/views/plan.hpp"

#include "base/lists.hpp"

namespace reva::classroom {

ClassroomPlanView plan_schedule(Connection& db, const PlanClassroomScheduleInput& input,
                                std::string_view today, Instant now) {
  Transaction write{db};
  ClassroomPlanView view{plan_week(db, input, today, now)};
  if (input.commit) {
    const auto slots =
        slot_views(db, today, /*debug_day=*/false, time::Zone::system().to_local(now));
    // slot_views is not limited to one class, hence the filter.
    view.schedule =
        lists::filter(slots, [&](const auto& slot) { return slot.subject_id == input.subject_id; });
    view.program = program_view(db, input.subject_id, today);
  }
  write.commit();
  return view;
}

}  // namespace reva::classroom
