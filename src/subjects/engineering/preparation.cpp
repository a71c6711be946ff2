/*
 * Prepares a lesson in three steps: it reads all it needs into an Assignment, has the generator
 * write the course, and stores the result with its check. The steps run under the preparation
 * lease, but the database is locked only for the first and the last. Reviews skip the first two
 * steps and enter at publish with a lesson of their own.
 */
#include "subjects/engineering/preparation.hpp"

#include "domain/enrollment/options.hpp"
#include "domain/mastery/dossier.hpp"
#include "generation/lesson/shape.hpp"
#include "generation/pipeline.hpp"
#include "subjects/engineering/check.hpp"
#include "subjects/engineering/contract.hpp"
#include "subjects/engineering/planning.hpp"

namespace reva::subjects::engineering {
namespace {

namespace sessions = domain::sessions;

/// All that a preparation needs of the database, so that it can let go of the lock.
struct Assignment {
  // Serves twice: it goes to the generator, and stored_form later takes the concept's title, the
  // category and the runner from it.
  generator::LessonRequest request;
  std::int64_t concept_id = 0;
  // Only a view of the text, so stored_form copies it into a string that the lesson owns.
  std::string_view level;
  std::string prompt_profile;
  domain::classes::PathReference path;
};

// A course without entry points gives an empty string, so the caller needs no case of its own for
// it.
std::string first_entry_point(std::string_view course_id) {
  const auto entry_points = domain::enrollment::options(course_id).entry_points;
  return entry_points.empty() ? std::string{} : entry_points.front().id;
}

Assignment read_assignment(Connection& db, std::string_view session_id) {
  const Session session = sessions::get(db, session_id);
  const Selection chosen = selection(session);
  const auto& course_id = session.context.course.course_id;
  const auto program = classroom::program_row(db, course_id);
  const auto topic = db::get_concept(db, chosen.concept_id);
  // The topic was chosen when the session was planned and may have gone since then.
  if (!topic) throw Refusal("the selected topic no longer exists");

  const auto path = domain::classes::read_path(db, class_path(session).path_revision_id);
  const auto level = lesson_level(path, topic->brief->phase, first_entry_point(course_id));
  // One length feeds both the practice time named in the beginner contract and the budget of the
  // request, so the two agree.
  const auto minutes = session_minutes(db, session, program.session_minutes);
  auto contract = lesson_contract(program, path);
  // A beginner's terms are added to the contract of the class and do not replace it.
  if (level == beginner_level) {
    contract += beginner_contract(lesson_shape::SessionPlan::for_minutes(minutes).practice_minutes);
  }
  return {.request = {.contract = std::move(contract),
                      .title = topic->title,
                      .category = topic->category,
                      .dossier = mastery::build_dossier(db, chosen.service_date, course_id),
                      .course_id = course_id,
                      .brief = *topic->brief,
                      .budget = generator::LessonBudget::for_minutes(minutes),
                      .profile = lesson_profile(session, program)},
          .concept_id = topic->id,
          .level = level,
          .prompt_profile = program.prompt_profile,
          .path = path.reference};
}

classroom::StoredEngineeringLesson stored_form(const Assignment& job,
                                               const generator::GeneratedCourse& course) {
  // Converting the questions can throw a Refusal. As this form is built before publish is entered,
  // a course with an unusable check stores nothing.
  return {.concept_id = job.concept_id,
          .concept_title = job.request.title,
          .category = job.request.category,
          .title = course.title,
          .markdown = course.markdown,
          .resources = course.resources,
          .review_notes = course.review_notes,
          .research_note = course.research_note,
          .level = std::string{job.level},
          .questions = classroom::stored_questions(course),
          .exercise = course.exercise,
          .source = job.request.profile.runner,
          .path = job.path};
}

Json provenance_of(const Assignment& job, Instant now) {
  const auto& profile = job.request.profile;
  // Taken after the course is written, so this is when the writing ended and not when it began.
  return {{"generated_at", time::rfc3339(now)},
          {"kind", "generated"},
          {"model", profile.model},
          {"prompt_profile", job.prompt_profile},
          {"prompt_version", profile.profile_version},
          {"runner", profile.runner},
          {"source", profile.runner}};
}

}  // namespace

void prepare(db::Database& database, const generator::Generator& generator,
             const PreparationLease& lease, const std::stop_token& stop) {
  under_lease(database, lease, [&] {
    // The lock is a temporary that ends with this statement. Keeping it in a variable would hold
    // the database through the whole generation below.
    const auto job = read_assignment(database.lock(), lease.session_id);
    const auto course = generator::generate_classroom_course(generator, job.request, stop);
    const auto now = time::now();
    // The lock is taken anew here, so other work may have changed the database since the
    // assignment was read. The lesson is still built from what was read then.
    publish(database.lock(), lease, stored_form(job, course), provenance_of(job, now), now);
  });
}

void publish(Connection& db, const PreparationLease& lease,
             const classroom::StoredEngineeringLesson& lesson, Json provenance, Instant now) {
  // The check is derived from the very lesson that is stored, and the view derives it again from
  // the stored copy. A change to check_definition therefore also reaches lessons that are already
  // published.
  publish_with_check(db, lease, {lesson.title, json::to_value(lesson), std::move(provenance)},
                     check_definition(lesson), now);
}

}  // namespace reva::subjects::engineering
