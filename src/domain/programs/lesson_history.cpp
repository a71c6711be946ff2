/*
 * Answers from the database how many lessons a course has behind it and whether a study time may
 * still be used today. Study sessions reach their course through the classes table, while the two
 * older lesson tables are matched by course id directly and added on top. The counts build on each
 * other, so a change to what counts as completed shifts lesson numbers too. The start check
 * prefers the day's appointment and falls back to the selection stored with the sessions.
 */
#include "domain/programs/lesson_history.hpp"

#include "domain/programs/slot_rows.hpp"
#include "domain/schedule/occurrence.hpp"

namespace reva::classroom {

// The status is not looked at, so an open session counts as use as well; slot and day come from
// the selection saved in the session's context.
bool slot_consumed(Connection& db, std::int64_t slot_id, std::string_view today) {
  return db.exists(R"sql(
      SELECT 1 FROM study_sessions
      WHERE owner_kind = 'class'
        AND json_extract(context_json, '$.selection.slot_id') = ?1
        AND json_extract(context_json, '$.selection.service_date') = ?2)sql",
                   slot_id, today);
}

bool has_open_session(Connection& db, std::string_view course_id) {
  return db.exists(R"sql(
      SELECT 1 FROM study_sessions s JOIN classes c ON c.id = s.class_id
      WHERE c.course_id = ?1 AND s.status NOT IN ('completed', 'skipped'))sql",
                   course_id);
}

std::int64_t completed_count(Connection& db, std::string_view course_id) {
  return db.one<std::int64_t>(R"sql(
      SELECT COUNT(*) FROM study_sessions s JOIN classes c ON c.id = s.class_id
      WHERE c.course_id = ?1 AND s.status = 'completed')sql",
                              course_id);
}

std::int64_t completed_lesson_count(Connection& db, std::string_view subject_id) {
  const auto older = db.one<std::int64_t>(R"sql(
      SELECT (SELECT COUNT(*) FROM sessions WHERE status = 'completed' AND focus = ?1)
           + (SELECT COUNT(*) FROM classroom_sessions
              WHERE status = 'completed' AND subject_id = ?1))sql",
                                          subject_id);
  return older + completed_count(db, subject_id);
}

// Works back from the total: it takes out the completed study sessions and adds again those
// finished up to this one, so the older lessons all count as earlier. With 5 older lessons and 7
// completed sessions, the third to finish gets 12 - 7 + 3 = 8.
std::int64_t completed_lessons_until(Connection& db, std::string_view subject_id,
                                     std::string_view session_id) {
  const auto finished = db.first<std::pair<std::string, std::int64_t>>(
      "SELECT finished_at, rowid FROM study_results WHERE session_id = ?1", session_id);
  // A session without a result has no instant to compare with, so it gets the full count.
  if (!finished) return completed_lesson_count(db, subject_id);
  const auto [at, row] = *finished;
  // Results are written once, in order, so the row breaks a tie of two at the same instant.
  const auto earlier = db.one<std::int64_t>(R"sql(
      SELECT COUNT(*) FROM study_sessions s
      JOIN classes c ON c.id = s.class_id
      JOIN study_results r ON r.session_id = s.id
      WHERE c.course_id = ?1 AND s.status = 'completed'
        AND (r.finished_at < ?2 OR (r.finished_at = ?2 AND r.rowid <= ?3)))sql",
                                            subject_id, at, row);
  return completed_lesson_count(db, subject_id) - completed_count(db, subject_id) + earlier;
}

void validate_slot_start(Connection& db, std::string_view subject_id, std::int64_t slot_id,
                         std::string_view today) {
  if (!owns_slot(db, subject_id, slot_id)) {
    throw Refusal("classroom slot does not belong to this subject");
  }
  // The day's appointment is the record of what used the time up: a lesson that let it go, paused
  // or discarded, left it to the next one. Without one, any lesson of the day used it.
  const auto appointment = domain::schedule::today_for_rule(db, slot_id, today);
  const bool used_up = appointment ? appointment->consumed() : slot_consumed(db, slot_id, today);
  // A legacy lesson refuses on its own, even when the appointment was not consumed.
  if (domain::schedule::legacy_lesson(db, slot_id, today) || used_up) {
    throw Refusal("this class slot is already complete for today");
  }
}

}  // namespace reva::classroom
