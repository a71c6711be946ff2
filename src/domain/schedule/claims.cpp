/*
 * Decides whether a started appointment is still held by what started it, and puts it back on its
 * day when it is not. `end_lapsed_claims` reads the day's started rows, asks `claim_holds` about
 * each, and passes those that fail to `give_back`. The link to a lesson that still awaits its
 * writing is first kept in a setting, under one key per appointment.
 */
#include "domain/schedule/claims.hpp"

#include "domain/schedule/blocks.hpp"
#include "domain/sessions/session.hpp"
#include "storage/setting_values.hpp"

namespace reva::domain::schedule {

const db::Setting kept_lessons =
    db::Setting::prefix("prepared_ahead:", db::Archived::Carried, db::values::line);

namespace {

std::string kept_key(std::string_view occurrence_id) { return kept_lessons.key(occurrence_id); }

}  // namespace

void keep_lesson(Connection& db, std::string_view occurrence_id, std::string_view session_id) {
  db::set_config(db, kept_key(occurrence_id), session_id);
}

bool is_kept_lesson(Connection& db, std::string_view occurrence_id, std::string_view session_id) {
  return db::get_config(db, kept_key(occurrence_id)) == session_id;
}

bool claim_holds(Connection& db, const Occurrence& appointment, Instant now) {
  if (appointment.disposition != Disposition::Started) return false;
  // A block keeps its clock from its start to its end, whatever becomes of each lesson in it.
  if (is_block(appointment)) return true;
  const auto session_id = study_session_of(appointment);
  // Only a reference that starts with the study prefix leads to a session; with any other there is
  // nothing to ask, so the claim stands.
  if (!session_id) return true;
  const auto session = sessions::find(db, *session_id);
  // A lesson that left the desk is no lesson that could give the time back.
  if (!session || is_finished(session->status)) return true;
  return sessions::in_learners_hands(db, session->id, session->status, now);
}

void give_back(Connection& db, const Occurrence& appointment, Instant now) {
  const auto fires_at = time::parse_rfc3339(appointment.fires_at);
  // An unreadable `fires_at` counts as come, so the appointment turns due rather than waiting for
  // a time that cannot be compared.
  const bool come = !fires_at || *fires_at <= now;
  db.run(R"sql(
      UPDATE schedule_occurrences
      SET disposition = ?2, session_ref = NULL, resolved_at = NULL, updated_at = ?3
      WHERE id = ?1 AND disposition = 'started')sql",
         appointment.id, come ? Disposition::Due : Disposition::Scheduled,
         time::rfc3339_millis(now));
}

bool end_lapsed_claims(Connection& db, std::string_view local_date, Instant now) {
  const auto started = db.all<std::string>(
      "SELECT id FROM schedule_occurrences WHERE local_date = ?1 AND disposition = 'started'",
      local_date);
  bool ended = false;
  for (const auto& id : started) {
    const Occurrence appointment = get(db, id);
    if (claim_holds(db, appointment, now)) continue;
    const auto session = study_session_of(appointment).and_then([&](const std::string& id) {
      return sessions::find(db, id);
    });
    // `give_back` clears the row's `session_ref`, so the link to the lesson has to be kept
    // elsewhere.
    if (session && awaits_lesson(session->status)) keep_lesson(db, appointment.id, session->id);
    give_back(db, appointment, now);
    ended = true;
  }
  return ended;
}

}  // namespace reva::domain::schedule
