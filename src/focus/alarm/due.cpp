/*
 * Works out which owed lessons should ring, and keeps each snooze as a config row keyed by
 * occurrence id. `candidates` builds the list from the day's slots; `pick`, `snooze` and
 * `prune_snoozes` work from the list handed to them and do not look at the day again, so it has to
 * be fresh. Snoozed lessons stay in the list with the end of their snooze filled in, and `pick` is
 * what passes over them.
 */
#include "focus/alarm/due.hpp"

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/lists.hpp"
#include "base/log.hpp"
#include "classroom/views/slots.hpp"
#include "domain/schedule/daily_pass.hpp"
#include "domain/sessions/leases.hpp"
#include "storage/config.hpp"
#include "storage/setting_values.hpp"
#include "storage/setup.hpp"

namespace reva::alarm {
namespace {

const auto snoozes = db::Setting::prefix("alarm_snooze:", db::Archived::Carried, db::values::time);

std::string snooze_key(std::string_view occurrence_id) { return snoozes.key(occurrence_id); }

/// Nothing once the snooze is over.
std::optional<std::string> snoozed_until(Connection& db, std::string_view occurrence_id,
                                         Instant now) {
  std::optional<std::string> stored;
  log::on_failure(log::Level::Debug, "could not read a snooze",
                  [&] { stored = db::get_config(db, snooze_key(occurrence_id)); });
  // An empty optional compares less than any instant, so a missing, unreadable or finished snooze
  // gives nothing and cannot silence the lesson. One that ends exactly now is over too.
  return stored.and_then(time::parse_rfc3339) > now ? stored : std::nullopt;
}

/// A lesson that could not be planned has no session, and one whose preparation failed has one.
std::optional<Failure> failure_of(Connection& db, const readiness::OccurrenceReadiness& lesson) {
  if (lesson.readiness != readiness::Readiness::Failed) return std::nullopt;
  if (lesson.session_id.empty()) return Failure::Planning;
  // Set before the lookup, so that a lookup that throws still leaves an answer.
  std::optional<Failure> failure = Failure::Preparation;
  log::on_failure(log::Level::Debug, "could not read how a preparation failed", [&] {
    if (domain::sessions::preparation(db, lesson.session_id).cut_off) failure = Failure::Quits;
  });
  return failure;
}

}  // namespace

std::vector<AlarmView> candidates(Connection& db, std::string_view today, bool debug_day,
                                  Instant now) {
  // Until the setup no tutor is chosen, so no class is owed a lesson.
  if (!db::set_up(db) || domain::schedule::is_paused(db)) return {};
  // A failed refresh is only logged, and the list is then made from the appointments as they
  // stand.
  log::on_failure(log::Level::Debug, "could not refresh the appointments",
                  [&] { domain::schedule::refresh_day(db, today, now); });

  std::vector<AlarmView> due;
  const LocalTime local_now = time::Zone::system().to_local(now);
  for (const auto& slot : classroom::slot_views(db, today, debug_day, local_now)) {
    if (!slot.owed || slot.in_progress || !slot.occurrence_id) continue;
    const auto lesson = readiness::for_occurrence(db, *slot.occurrence_id, slot.subject_id, now)
                            .value_or(readiness::OccurrenceReadiness{});
    if (lesson.underway) continue;
    due.push_back({.occurrence_id = *slot.occurrence_id,
                   .course_id = slot.subject_id,
                   .label = slot.label,
                   .snoozed_until = snoozed_until(db, *slot.occurrence_id, now),
                   .readiness = lesson.readiness,
                   .error = lesson.error,
                   .failure = failure_of(db, lesson)});
  }
  return due;
}

std::optional<AlarmView> pick(std::span<const AlarmView> due) {
  if (due.empty()) return std::nullopt;
  const auto* awake = lists::find(due, std::nullopt, &AlarmView::snoozed_until);
  AlarmView alarm = awake ? *awake : due.front();
  // Counts all the others, snoozed ones too: of three lessons with the first snoozed, the second
  // is picked and `queued` is 2. An empty list has returned above, so the subtraction cannot wrap.
  alarm.queued = due.size() - 1;
  return alarm;
}

void snooze(Connection& db, std::span<const AlarmView> due, std::string_view occurrence_id,
            std::uint32_t minutes, Instant now) {
  if (!lists::contains(snooze_minutes, minutes)) {
    throw Refusal(fmt::format("Snooze for {} minutes.", fmt::join(snooze_minutes, ", ")));
  }
  if (due.empty()) throw Refusal("Nothing is ringing right now.");
  if (!lists::contains(due, occurrence_id, &AlarmView::occurrence_id)) {
    throw Refusal("That appointment is not the one ringing.");
  }
  // The end is stored rather than the length: 10 minutes asked for at 16:00 become 16:10, and the
  // snooze runs out without anything having to clear it.
  db::set_config(db, snooze_key(occurrence_id), time::rfc3339(now + std::chrono::minutes{minutes}));
}

// An empty `due` removes every stored snooze, and a partial list drops the ones it leaves out.
void prune_snoozes(Connection& db, std::span<const AlarmView> due) {
  const auto keys =
      db.all<std::string>("SELECT key FROM config WHERE key GLOB ?1", snooze_key("*"));
  for (const auto& key : keys) {
    const auto occurrence_id = key.substr(snoozes.name().size());
    if (!lists::contains(due, occurrence_id, &AlarmView::occurrence_id)) db::remove_config(db, key);
  }
}

}  // namespace reva::alarm
