#include "domain/schedule/open_lessons.hpp"

#include "domain/schedule/dispositions.hpp"
#include "domain/sessions/session.hpp"

namespace reva::domain::schedule {
namespace {

struct DueAppointment {
  std::string id;
  std::string course_id;
};
BOOST_DESCRIBE_STRUCT(DueAppointment, (), (id, course_id))

/// A lesson that was planned for an appointment answers that one alone, and so does one that has
/// taken an appointment since; any other answers whichever comes.
bool answers(Connection& db, const sessions::Session& session, std::string_view appointment_id) {
  if (const auto planned_for = json::text_at(session.context.selection, "/occurrence_id")) {
    return *planned_for == appointment_id;
  }
  return !started_by(db, study_ref(session.id));
}

/// Of two unfinished lessons of the class, the one the learner is in, whichever is older.
std::optional<std::string> open_lesson_taking(Connection& db, const DueAppointment& appointment,
                                              Instant now) {
  const auto open = db.all<std::string>(R"sql(
      SELECT id FROM study_sessions
      WHERE owner_kind = 'class' AND status NOT IN ('completed', 'skipped')
        AND json_extract(context_json, '$.course.course_id') = ?1
      ORDER BY status = 'active' DESC, created_at)sql",
                                        appointment.course_id);
  for (const auto& id : open) {
    const auto session = sessions::get(db, id);
    if (session.context.course.course_id == appointment.course_id &&
        answers(db, session, appointment.id) &&
        sessions::in_learners_hands(db, session.id, session.status, now)) {
      return id;
    }
  }
  return std::nullopt;
}

}  // namespace

bool give_due_to_open_lessons(Connection& db, std::string_view local_date, Instant now) {
  const auto due = db.all<DueAppointment>(R"sql(
      SELECT id, course_id FROM schedule_occurrences
      WHERE local_date = ?1 AND disposition = 'due'
      ORDER BY fires_at, id)sql",
                                          local_date);
  bool claimed = false;
  for (const auto& appointment : due) {
    if (const auto lesson = open_lesson_taking(db, appointment, now)) {
      claim(db, appointment.id, appointment.course_id, study_ref(*lesson), now);
      claimed = true;
    }
  }
  return claimed;
}

}  // namespace reva::domain::schedule
