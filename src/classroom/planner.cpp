/*
 * Turns a learner's free windows into weekly study times for one course and weighs their minutes
 * against a target. The windows are first reduced to slots without touching the database; the
 * slots are then checked against the course's manual times and the wider schedule inside a
 * transaction. A preview ends there and returns the plan with its conflicts, while a commit
 * refuses conflicts before its first write.
 */
#include "classroom/planner.hpp"

#include <map>

#include "base/lists.hpp"
#include "base/text.hpp"
#include "classroom/program_settings.hpp"
#include "classroom/study_times.hpp"
#include "domain/classes/settings.hpp"
#include "domain/languages/program.hpp"

namespace reva::classroom {
namespace {

/// A lesson begins where a window does; windows that begin together share one study time.
std::vector<PlannedSlotView> slots_of(const std::vector<AvailabilityWindowInput>& windows) {
  if (windows.empty()) throw Refusal("add at least one availability window");
  // The map's key order puts the slots earliest first. Windows of Monday 18:00 to 19:00 and
  // Wednesday 18:00 to 20:00 fall under one key and become a single 18:00 slot on both days.
  std::map<ClockTime, Weekdays> days_by_start;
  for (const auto& window : windows) {
    const ClockTime start{window.start_hour, window.start_minute};
    const ClockTime end{window.end_hour, window.end_minute};
    if (!start.valid() || !end.valid()) throw Refusal("availability window time is invalid");
    if (!valid_weekdays(window.weekdays)) {
      throw Refusal("every availability window needs at least one valid weekday");
    }
    // A window cannot cross midnight: 22:00 to 01:00 is refused. The end serves this check alone,
    // as only the start reaches the slot.
    if (end <= start) throw Refusal("availability window end time must be after its start time");
    lists::append(days_by_start[start], window.weekdays);
  }
  return lists::map(days_by_start, [](const auto& entry) {
    const auto& [start, days] = entry;
    return PlannedSlotView{start.hour, start.minute, *valid_weekdays(days)};
  });
}

// Planned times at the same start are no obstacle, since a commit replaces them. A preview runs
// this check too, so it can be refused as well.
void refuse_manual_start(Connection& db, std::string_view subject_id, const PlannedSlotView& slot) {
  const bool taken = db.exists(R"sql(
      SELECT 1 FROM classroom_schedule_slots
      WHERE subject_id = ?1 AND hour = ?2 AND minute = ?3 AND source = 'manual')sql",
                               subject_id, slot.hour, slot.minute);
  if (taken) {
    throw Refusal(
        "A manual class already uses {}. Choose another planning window or edit that class time "
        "first.",
        clock_text(ClockTime{slot.hour, slot.minute}));
  }
}

void store_target(Connection& db, const ProgramRow& program,
                  const PlanClassroomScheduleInput& input, std::string_view today) {
  db.run(R"sql(
      UPDATE classroom_programs SET learning_goal = ?2, target_weekly_minutes = ?3, updated_at = ?4
      WHERE subject_id = ?1)sql",
         program.subject_id, text::trim(input.learning_goal), input.target_weekly_minutes,
         language::now_iso());
  if (program.kind != catalog::SubjectKind::Language) return;
  // The stored `enabled` and session length are passed back unchanged, and the absent levels keep
  // their current values, so the weekly minutes are what changes.
  configure_language(db,
                     {.subject_id = program.subject_id,
                      .enabled = program.enabled,
                      .session_minutes = program.session_minutes,
                      .weekly_minutes = input.target_weekly_minutes},
                     today);
}

// Manual slots stay, which is why their starts must be ruled out beforehand.
void replace_planned_slots(Connection& db, std::string_view subject_id,
                           const std::vector<ScheduleCandidate>& planned) {
  for (const auto& slot : slot_rows(db)) {
    if (slot.subject_id == subject_id && slot.source == SlotSource::Planned) {
      remove_slot(db, slot.id);
    }
  }
  for (const auto& pattern : planned) {
    insert_slot(db, subject_id, pattern, true, SlotSource::Planned);
  }
}

}  // namespace

WeeklyPlan plan_week(Connection& db, const PlanClassroomScheduleInput& input,
                     std::string_view today, Instant now) {
  const auto& course = subject(input.subject_id);
  if (input.target_weekly_minutes < 0) throw Refusal("target weekly minutes cannot be negative");
  WeeklyPlan plan{.slots = slots_of(input.windows),
                  .target_weekly_minutes = input.target_weekly_minutes};

  Transaction write{db, Transaction::Mode::Join};
  const ProgramRow program = program_row(db, course.id);
  std::vector<ScheduleCandidate> candidates;
  for (const auto& slot : plan.slots) {
    refuse_manual_start(db, course.id, slot);
    candidates.push_back({{.weekdays = slot.weekdays,
                           .hour = slot.hour,
                           .minute = slot.minute,
                           .session_minutes = program.session_minutes},
                          course.id});
    // Sessions of 45 minutes on three weekdays add 135, which meets a target of 120.
    plan.total_weekly_minutes += program.session_minutes * std::ssize(slot.weekdays);
  }
  plan.meets_target = plan.total_weekly_minutes >= plan.target_weekly_minutes;
  plan.conflicts = schedule_conflicts(db, candidates, {.replacing_planned_of = course.id});
  if (!input.commit) return plan;

  refuse_conflicts(plan.conflicts);
  store_target(db, program, input, today);
  replace_planned_slots(db, course.id, candidates);
  // Follows the writes of the target and the slots, so that the class is synchronised with the new
  // values.
  domain::classes::sync_configuration(db, course.id, now);
  write.commit();
  return plan;
}

}  // namespace reva::classroom
