#include "classroom/views/active_sessions.hpp"

#include "base/lists.hpp"
#include "subjects/language/earlier.hpp"

namespace reva::classroom {

using catalog::SubjectKind;

std::vector<ActiveClassroomSessionView> active_sessions(Connection& db) {
  auto lessons = db.all<ActiveClassroomSessionView>(R"sql(
      SELECT CAST(s.id AS TEXT), s.subject_id, 'engineering', p.label, s.title, 'legacy', s.status
      FROM classroom_sessions s JOIN classroom_programs p ON p.subject_id = s.subject_id
      WHERE s.status = 'in_progress' ORDER BY s.id)sql");
  for (const auto& course : catalog::built_in()) {
    if (course.kind != SubjectKind::Language) continue;
    if (const auto lesson = language::active_session_for(db, course.id)) {
      lessons.push_back({.session_id = lesson->session_id,
                         .subject_id = course.id,
                         .kind = course.kind,
                         .label = lesson->label,
                         .title = lesson->title,
                         .runtime = LessonRuntime::Legacy,
                         .lifecycle = enums::name(LessonStatus::InProgress)});
    }
  }
  lists::append(lessons, subjects::active_summaries(db, SubjectKind::Engineering));
  lists::append(lessons, subjects::active_summaries(db, SubjectKind::Language));
  return lessons;
}

}  // namespace reva::classroom
