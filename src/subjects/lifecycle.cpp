/*
 * Finds study sessions for the classroom and moves them between states. Activating, pausing and
 * skipping each read the session first, settle the cases that need no change, and pass the
 * revision just read on to the session store. The lookups translate a course into its class path,
 * and a session's status into the coarser status of a lesson.
 */
#include "subjects/lifecycle.hpp"

#include "domain/schedule/blocks.hpp"
#include "domain/sessions/lifecycle.hpp"

namespace reva::subjects {

namespace sessions = domain::sessions;
using sessions::Status;

std::optional<Session> find(Connection& db, std::string_view session_id) {
  return sessions::find(db, session_id);
}

std::optional<Session> resumable(Connection& db, std::string_view course_id) {
  // A session belongs to a class path, not to a course, so a course without a current path has
  // nothing to resume.
  const auto path = domain::classes::current_path(db, course_id);
  if (!path) return std::nullopt;
  return sessions::resumable(db, sessions::ClassOwner{path->reference});
}

std::vector<classroom::ActiveClassroomSessionView> active_summaries(Connection& db,
                                                                    catalog::SubjectKind adapter) {
  // The columns stand in the order of the view's members. The left join keeps sessions that have
  // no lesson version yet: their title comes from the planned selection, and is empty if that has
  // none. `?1` serves twice, as the kind shown and as the adapter to match.
  return db.all<classroom::ActiveClassroomSessionView>(R"sql(
      SELECT s.id, c.course_id, ?1, p.label,
             COALESCE(json_extract(v.content_json, '$.title'),
                      json_extract(s.context_json, '$.selection.title'), ''),
             'study', s.status, 'written'
      FROM study_sessions s
      JOIN classes c ON c.id = s.class_id
      JOIN classroom_programs p ON p.subject_id = c.course_id
      LEFT JOIN lesson_versions v ON v.id = s.lesson_version_id
      WHERE s.owner_kind = 'class' AND s.status NOT IN ('completed', 'skipped')
        AND json_extract(s.context_json, '$.selection.adapter') = ?1
      ORDER BY s.rowid)sql",
                                                       adapter);
}

classroom::LessonStatus lesson_status(Status status) {
  if (status == Status::Completed) return classroom::LessonStatus::Completed;
  if (status == Status::Skipped) return classroom::LessonStatus::Skipped;
  // Every other status counts as in progress, even that of a session whose lesson is still to be
  // written.
  return classroom::LessonStatus::InProgress;
}

const std::string& lifecycle_name(Status status) { return enums::name(status); }

Session activate(Connection& db, std::string_view session_id, Instant now) {
  Session session = sessions::get(db, session_id);
  if (awaits_lesson(session.status)) throw Refusal("This lesson is not prepared yet.");
  if (is_finished(session.status)) throw Refusal("This lesson is finished.");
  // Activating an active session again returns it as read, without another write.
  if (session.status == Status::Active) return session;
  return sessions::activate_inner(db, session_id, session.revision, now, /*native_focus=*/false);
}

Session pause(Connection& db, std::string_view session_id, Instant now) {
  Session session = sessions::get(db, session_id);
  if (session.status != Status::Active) return session;
  return sessions::pause(db, session_id, session.revision, now);
}

Session skip(Connection& db, std::string_view session_id, Instant now) {
  Session session = sessions::get(db, session_id);
  if (is_finished(session.status)) return session;
  // The schedule's step is closed inside the callback, as part of finishing the session, and
  // marked as not completed. The callback's JSON records that the lesson was skipped and not
  // graded.
  sessions::finish(db, session_id, session.revision, session.checkpoint.revision,
                   sessions::Disposition::Skipped, now, [&](Connection&) {
                     domain::schedule::finish_step(db, domain::schedule::study_ref(session_id),
                                                   /*completed=*/false, now);
                     return Json{{"kind", "skipped"}};
                   });
  // `session` still holds the state from before the skip, so the session is read again for the
  // caller.
  return sessions::get(db, session_id);
}

}  // namespace reva::subjects
