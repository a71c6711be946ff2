/*
 * Picks the language or the engineering adapter for each call by looking up the course's subject
 * kind, so callers need not know which one serves a course. Planning and preparation pass straight
 * through to the chosen function. The two lookups also wrap the adapter's view in a struct that
 * names its kind, which lets one return type carry both.
 */
#include "subjects/any_subject.hpp"

#include "subjects/engineering/earlier.hpp"
#include "subjects/engineering/planning.hpp"
#include "subjects/engineering/preparation.hpp"
#include "subjects/language/earlier.hpp"
#include "subjects/language/planning.hpp"
#include "subjects/language/preparation.hpp"
#include "subjects/preparation.hpp"

namespace reva::subjects {
namespace {

bool is_language(std::string_view course_id) {
  return classroom::subject(course_id).kind == catalog::SubjectKind::Language;
}

// An empty view stays empty, so "no lesson" reaches the caller unchanged by the wrapping.
template <class Lesson, class View>
std::optional<LessonAnswer> answer_as(std::optional<View> view) {
  if (!view) return std::nullopt;
  return LessonAnswer{Lesson{std::move(*view)}};
}

}  // namespace

Session plan_lesson(Connection& db, std::string_view course_id, const Occasion& occasion,
                    Instant now) {
  const auto plan = is_language(course_id) ? language::plan : engineering::plan;
  return plan(db, classroom::program_row(db, course_id), occasion, now);
}

void prepare_lesson(db::Database& database, const generator::Generator& generator,
                    const Session& session, const std::stop_token& stop,
                    const std::function<void(const domain::sessions::PreparationLease&)>& claimed) {
  // The lock is taken inside this one expression, so it covers the claim and not the writing of
  // the lesson that follows.
  const auto lease = claim(database.lock(), session.id, time::now());
  // Without a lease neither the callback nor the adapter runs.
  if (!lease) return;
  claimed(*lease);
  const auto prepare =
      is_language(session.context.course.course_id) ? language::prepare : engineering::prepare;
  prepare(database, generator, *lease, stop);
}

std::optional<LessonAnswer> lesson_of(Connection& db, const Session& session, Instant now) {
  return is_language(session.context.course.course_id)
             ? answer_as<LanguageLesson>(language::view(db, session.id, now))
             : answer_as<EngineeringLesson>(engineering::view(db, session.id, now));
}

// Looked up by course, since these lessons have no study session to name them.
std::optional<LessonAnswer> earlier_lesson(Connection& db,
                                           const catalog::CourseDefinition& course) {
  return is_language(course.id)
             ? answer_as<LanguageLesson>(reva::language::active_session_for(db, course.id))
             : answer_as<EngineeringLesson>(classroom::active_engineering_for(db, course.id));
}

}  // namespace reva::subjects
