/*
 * Changes when classes meet and how they are set up, then answers with the view that the change
 * produced. Slot upserts, class settings and committed plans run through change_schedule, which
 * makes the change and settles the schedule under one lock. Once that lock is released, the
 * system's wake-ups are refreshed and the new view is announced, so both work from settled data. A
 * focus policy changes no study time, so it has the alarm evaluated instead.
 */
#include "base/text.hpp"
#include "classroom/program_settings.hpp"
#include "classroom/study_times.hpp"
#include "classroom/views/plan.hpp"
#include "commands/areas.hpp"
#include "domain/classes/settings.hpp"
#include "domain/schedule/changes.hpp"
#include "shell/notices.hpp"
#include "shell/wakeups.hpp"

namespace reva::commands {
namespace {

using classroom::ClassroomProgramView;
using SlotViews = std::vector<classroom::ClassroomSlotView>;

SlotViews announce_slots(AppState& state) {
  auto slots =
      classroom::slot_views(state.db.lock(), state.today(), state.debug_day, time::local_now());
  return shell::announce(state, std::move(slots));
}

// The lock lasts only for the statement that builds the view, so it is free again before the
// announcement goes out.
ClassroomProgramView announce_program(AppState& state, std::string_view subject_id) {
  auto program = classroom::program_view(state.db.lock(), subject_id, state.today());
  return shell::announce(state, std::move(program));
}

void require_starting_point(Connection& db, std::string_view subject_id) {
  // A class that has left the desk has no starting point to choose.
  classroom::program_row(db, subject_id);
  if (domain::classes::current_path(db, subject_id)) return;
  throw Refusal(
      "Choose this class's starting point first: start from scratch, find your level, or pick a "
      "stage. Then activate it.");
}

/// A change of the study times or of the classes that meet, under one lock.
template <class Change>
void change_schedule(AppState& state, Change change) {
  auto db = state.db.lock();
  // Built before the change and settled after it, so the two calls enclose it. If the change
  // throws, settle is skipped. Being declared after the lock, this object is also destroyed first,
  // while the database is still locked.
  domain::schedule::ScheduleChange schedule{db, state.today(), time::now(), state.debug_day};
  change(*db);
  schedule.settle();
}

SlotViews upsert_classroom_slot(AppState& state, const classroom::UpsertClassroomSlotInput& input) {
  change_schedule(state, [&](Connection& db) { classroom::upsert_slot(db, input); });
  shell::refresh_os_schedule(state);
  return announce_slots(state);
}

SlotViews delete_classroom_slot(AppState& state, std::int64_t id) {
  classroom::delete_slot(state.db.lock(), id);
  shell::refresh_os_schedule(state);
  return announce_slots(state);
}

ClassroomProgramView configure_classroom_program(AppState& state,
                                                 const classroom::ConfigureClassroomInput& input) {
  change_schedule(state, [&](Connection& db) {
    // Only turning a class on needs a starting point. With enabled true on a class that is already
    // on, or with enabled false, the check is passed over and the other settings can still be
    // saved. A refusal here leaves configure_program uncalled.
    if (input.enabled && !classroom::program_row(db, input.subject_id).enabled) {
      require_starting_point(db, input.subject_id);
    }
    classroom::configure_program(db, input, state.today(), time::now());
  });
  shell::refresh_os_schedule(state);
  return announce_program(state, input.subject_id);
}

classroom::ClassroomPlanView plan_classroom_schedule(
    AppState& state, const classroom::PlanClassroomScheduleInput& input) {
  // Without commit the plan is only handed back: nothing is settled, refreshed or announced.
  if (!input.commit)
    return classroom::plan_schedule(state.db.lock(), input, state.today(), time::now());
  classroom::ClassroomPlanView plan;
  change_schedule(state, [&](Connection& db) {
    plan = classroom::plan_schedule(db, input, state.today(), time::now());
  });
  shell::refresh_os_schedule(state);
  return shell::announce(state, std::move(plan));
}

ClassroomProgramView set_class_focus_policy(AppState& state, const std::string& subject_id,
                                            domain::enrollment::FocusPolicy policy) {
  const auto course_id = text::trim(subject_id);
  {
    // The inner block releases the lock before announce_program takes it again.
    auto db = state.db.lock();
    require_starting_point(db, course_id);
    domain::classes::set_focus_policy(db, course_id, policy, state.today(), time::now());
  }
  auto program = announce_program(state, course_id);
  state.alarm.evaluate();
  return program;
}

}  // namespace

void add_programs(Table& table) {
  table.sync("upsert_classroom_slot", upsert_classroom_slot, {"input"});
  table.sync("delete_classroom_slot", delete_classroom_slot, {"id"});
  table.sync("configure_classroom_program", configure_classroom_program, {"input"});
  table.sync("plan_classroom_schedule", plan_classroom_schedule, {"input"});
  table.sync("set_class_focus_policy", set_class_focus_policy, {"subjectId", "policy"});
}

}  // namespace reva::commands
