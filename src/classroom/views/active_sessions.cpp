/*
 * Gathers the unfinished lessons of all classes into one list and, in a second step, tells how far
 * the writing of each has come. active_sessions joins four sources: two legacy tables first, then
 * the study sessions of engineering and of language classes. tell_preparations then works on such
 * a list in place, combining the stored preparation jobs with the caller's list of lessons to be
 * taken up.
 */
#include "classroom/views/active_sessions.hpp"

#include <algorithm>

#include "base/lists.hpp"
#include "domain/sessions/leases.hpp"
#include "subjects/language/earlier.hpp"

namespace reva::classroom {

using catalog::SubjectKind;

namespace {

namespace sessions = domain::sessions;

bool awaits_writing(const ActiveClassroomSessionView& lesson) {
  // The lifecycle is plain text, and one that is no sessions::Status counts as not waiting. Legacy
  // lessons never wait.
  const auto status = enums::parse<sessions::Status>(lesson.lifecycle);
  return lesson.runtime == LessonRuntime::Study && status && sessions::awaits_lesson(*status);
}

/// A lesson is written by one preparation at a time, which is what "being prepared" reads; one
/// whose job has no row yet is queued.
LessonPreparation preparation_of(Connection& db, const ActiveClassroomSessionView& lesson,
                                 std::span<const std::string> taken_up, Instant now) {
  if (!awaits_writing(lesson)) return LessonPreparation::Written;
  const auto job = sessions::find_preparation(db, lesson.session_id);
  // Failure is tested first, so a failed lesson reads as stalled even if it is named in taken_up.
  if (job && job->status == sessions::PreparationStatus::Failed) return LessonPreparation::Stalled;
  if (job && sessions::is_being_prepared(*job, now)) return LessonPreparation::Preparing;
  // Reached without a job, or with one that has neither failed nor is being prepared at this
  // moment. Only the caller's list then tells waiting from standing still.
  return lists::contains(taken_up, lesson.session_id) ? LessonPreparation::Queued
                                                      : LessonPreparation::Stalled;
}

}  // namespace

std::vector<ActiveClassroomSessionView> active_sessions(Connection& db) {
  // The literals supply what holds for each row of this table: the kind, the runtime and the state
  // of the writing.
  auto lessons = db.all<ActiveClassroomSessionView>(R"sql(
      SELECT CAST(s.id AS TEXT), s.subject_id, 'engineering', p.label, s.title, 'legacy', s.status,
             'written'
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

void tell_preparations(Connection& db, std::span<ActiveClassroomSessionView> lessons,
                       const std::function<std::vector<std::string>()>& taken_up, Instant now) {
  // Leaving here keeps the preparation values that the lessons came with.
  if (std::ranges::none_of(lessons, awaits_writing)) return;
  const auto ahead = taken_up();
  for (auto& lesson : lessons) lesson.preparation = preparation_of(db, lesson, ahead, now);
}

}  // namespace reva::classroom
