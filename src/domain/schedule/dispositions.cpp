/*
 * Moves a single appointment from one disposition to another when a learner or a session acts on
 * it. `claim`, `skip` and `reschedule` read the row inside a transaction, check its state, update
 * it and return it as read back. `resolve` and `withdraw_pending` put their conditions into the
 * SQL instead and do nothing when no row matches. A claim writes the session reference by which
 * `resolve` later finds the row.
 */
#include "domain/schedule/dispositions.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "domain/schedule/firing.hpp"

namespace reva::domain::schedule {
namespace {

/// Stricter than a stored start: one or two digits on either side of the colon.
ClockTime read_time(std::string_view text) {
  const auto is_field = [](std::string_view digits) {
    return digits.size() <= 2 && std::ranges::all_of(digits, ascii::is_digit);
  };
  const auto time = classroom::parse_clock(text);
  // This comes on top of `parse_clock`: "009:05" has a field of three digits and is refused even
  // if `parse_clock` can read it.
  if (!time || !std::ranges::all_of(text::split(text::trim(text), ":"), is_field)) {
    throw Refusal("Choose a time as HH:MM.");
  }
  return *time;
}

}  // namespace

void require_class(const Occurrence& appointment, std::string_view course_id) {
  if (appointment.course_id != course_id) {
    throw Refusal("This appointment belongs to another class.");
  }
}

Occurrence claim(Connection& db, std::string_view id, std::string_view course_id,
                 std::string_view session_ref, Instant now) {
  Transaction write{db, Transaction::Mode::Join};
  const Occurrence appointment = get(db, id);
  require_class(appointment, course_id);
  // Has to come before the test for `consumed`, since a repeated claim finds the row already taken
  // by this same session.
  if (appointment.session_ref == session_ref) return appointment;
  if (appointment.consumed()) throw Refusal("This appointment was already started or resolved.");

  db.run(R"sql(
      UPDATE schedule_occurrences
      SET disposition = 'started', session_ref = ?2, resolved_at = ?3, updated_at = ?3
      WHERE id = ?1)sql",
         id, session_ref, time::rfc3339_millis(now));
  write.commit();
  return get(db, id);
}

Occurrence skip(Connection& db, std::string_view id, Instant now) {
  Transaction write{db};
  const Occurrence appointment = get(db, id);
  // A second skip returns the row as it is, so the first `resolved_at` stands.
  if (appointment.disposition == Disposition::Skipped) return appointment;
  if (appointment.consumed()) throw Refusal("This appointment already has a session.");

  db.run(R"sql(
      UPDATE schedule_occurrences SET disposition = 'skipped', resolved_at = ?2, updated_at = ?2
      WHERE id = ?1)sql",
         id, time::rfc3339_millis(now));
  write.commit();
  return get(db, id);
}

Occurrence reschedule(Connection& db, std::string_view id, std::string_view local_time,
                      const time::Zone& zone, Instant now) {
  const ClockTime start = read_time(local_time);

  Transaction write{db};
  const Occurrence appointment = get(db, id);
  if (!appointment.pending()) {
    throw Refusal(
        "Only an appointment that has not started, been skipped or been missed can be moved.");
  }
  const auto date = time::parse_date(appointment.local_date);
  if (!date) throw Refusal("appointment date is unreadable");

  const Instant fires_at = resolve_local(zone, *date, start);
  // The rule's revision is not touched, so the daily pass sees no edit to follow and leaves the
  // new time in place. A time that is not later than `now` is due at once: at 10:00, a move to
  // 09:30 or 10:00 gives a due appointment, and a move to 10:01 a scheduled one.
  db.run(R"sql(
      UPDATE schedule_occurrences
      SET local_time = ?2, fires_at = ?3, timezone = ?4, disposition = ?5, updated_at = ?6
      WHERE id = ?1)sql",
         id, classroom::clock_text(start), time::rfc3339_millis(fires_at), zone_label(zone, now),
         fires_at > now ? Disposition::Scheduled : Disposition::Due, time::rfc3339_millis(now));
  write.commit();
  return get(db, id);
}

void resolve(Connection& db, std::string_view session_ref, bool completed, Instant now) {
  // The first result stands: once the row is completed or skipped it is no longer 'started', and a
  // later call for the same session matches nothing.
  db.run(R"sql(
      UPDATE schedule_occurrences SET disposition = ?2, resolved_at = ?3, updated_at = ?3
      WHERE session_ref = ?1 AND disposition = 'started')sql",
         session_ref, completed ? Disposition::Completed : Disposition::Skipped,
         time::rfc3339_millis(now));
}

void withdraw_pending(Connection& db, std::int64_t rule_id) {
  // Started, resolved and missed rows of the rule are left in place.
  db.run(R"sql(
      DELETE FROM schedule_occurrences
      WHERE rule_id = ?1 AND disposition IN ('scheduled', 'due'))sql",
         rule_id);
}

}  // namespace reva::domain::schedule
