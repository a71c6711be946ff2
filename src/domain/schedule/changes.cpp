/*
 * Compares today's due appointments from before and after a change to the study times, and lets go
 * of those that only the change made due. Construction takes the first reading, the caller then
 * stores its change, and `settle` takes the second; both readings run the daily pass, so they
 * write as well as read. On a debug day neither step does anything.
 */
#include "domain/schedule/changes.hpp"

#include "domain/schedule/daily_pass.hpp"

namespace reva::domain::schedule {
namespace {

std::set<std::string> due_ids(const std::vector<Occurrence>& agenda, std::string_view today) {
  std::set<std::string> ids;
  for (const auto& appointment : agenda) {
    if (appointment.local_date == today && appointment.disposition == Disposition::Due) {
      ids.insert(appointment.id);
    }
  }
  return ids;
}

}  // namespace

ScheduleChange::ScheduleChange(Connection& db, std::string_view today, Instant now, bool debug_day)
    : db_(db), today_(today), now_(now), debug_day_(debug_day) {
  if (!debug_day_) due_before_ = due_ids(refresh_day(db, today, now), today);
}

void ScheduleChange::settle() {
  if (debug_day_) return;
  Transaction write{db_, Transaction::Mode::Join};
  const auto stamp = time::rfc3339_millis(now_);
  // What the change made due is let go before an open lesson could take it.
  const auto day =
      materialize(db_, time::Zone::system(), now_, parse_study_day(today_), is_paused(db_));
  for (const auto& id : due_ids(day, today_)) {
    // An edited appointment keeps its id, so one that was already due and is moved to another past
    // hour is passed over here.
    if (due_before_.contains(id)) continue;
    db_.run(R"sql(
        UPDATE schedule_occurrences
        SET disposition = 'skipped', session_ref = ?3, resolved_at = ?2, updated_at = ?2
        WHERE id = ?1)sql",
            id, stamp, let_go_ref);
  }
  // What stays due may be an open lesson's.
  refresh_day(db_, today_, now_);
  write.commit();
}

}  // namespace reva::domain::schedule
