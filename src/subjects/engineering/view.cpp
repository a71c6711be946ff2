/*
 * Builds what the learner sees of an engineering lesson or review. view gathers the session, its
 * stored lesson, the program and the topic, and content_view turns them into the part that does
 * not depend on the learner's progress. view then adds the state of the session: its status,
 * checkpoint, check and outcome. The stored questions pass through without_answer on the way,
 * since they carry their solutions.
 */
#include "subjects/engineering/view.hpp"

#include "base/lists.hpp"
#include "domain/programs/lesson_history.hpp"
#include "subjects/engineering/planning.hpp"

namespace reva::subjects::engineering {
namespace {

using classroom::EngineeringLessonView;

// Leaves out the index of the right choice and the explanation, either of which would give the
// answer away. The values are matched by position, so their order must follow the fields of
// ClassroomQuestionView.
classroom::ClassroomQuestionView without_answer(const classroom::StoredQuestion& question) {
  return {question.id, question.prompt, question.choices, question.section,
          question.learning_objective};
}

/// The topics this one builds on, by the titles that the learner knows them by. A damaged list
/// shows as none, and never keeps a lesson from opening.
std::vector<std::string> prerequisites_of(Connection& db, const db::Concept& topic) {
  using Slugs = std::vector<std::string>;
  const auto stored =
      db.one<std::string>("SELECT prereqs_json FROM concepts WHERE id = ?1", topic.id);
  // A list that cannot be parsed becomes an empty one. A slug without a concept is shown as the
  // slug itself, so the entry does not vanish.
  return lists::map(json::try_read<Slugs>(stored).value_or(Slugs{}), [&](const std::string& slug) {
    return db.first<std::string>("SELECT title FROM concepts WHERE slug = ?1", slug).value_or(slug);
  });
}

}  // namespace

// Takes the lesson by value so that its texts can be moved into the view. The source is copied and
// not moved, because kind() and fresh_sample() are worked out from it.
EngineeringLessonView content_view(Connection& db, classroom::StoredEngineeringLesson lesson,
                                   const db::Concept& topic, const classroom::ProgramRow& program,
                                   std::int64_t session_index, std::int64_t minutes) {
  return {.subject_id = program.subject_id,
          .label = program.label,
          .short_code = program.short_code,
          .title = std::move(lesson.title),
          .concept_slug = topic.slug,
          .concept_title = std::move(lesson.concept_title),
          .category = std::move(lesson.category),
          .curriculum = *topic.brief,
          .prerequisites = prerequisites_of(db, topic),
          .session_index = session_index,
          .why_now = fmt::format("Session {} advances the {} phase: {}", session_index,
                                 topic.brief->phase, topic.brief->learner_outcome),
          .markdown = std::move(lesson.markdown),
          .resources = std::move(lesson.resources),
          .review_notes = std::move(lesson.review_notes),
          .research_note = std::move(lesson.research_note),
          .level = std::move(lesson.level),
          .questions = lists::map(lesson.questions, without_answer),
          .exercise = std::move(lesson.exercise),
          .kind = lesson.kind(),
          .fresh_sample = lesson.fresh_sample(),
          .agent_used = lesson.source,
          .prompt_profile = program.prompt_profile,
          .prompt_version = program.prompt_version,
          .estimated_minutes = minutes,
          .plan = lesson_shape::SessionPlan::for_minutes(minutes)};
}

std::optional<EngineeringLessonView> view(Connection& db, std::string_view session_id,
                                          Instant now) {
  const auto session = find(db, session_id);
  if (!session) return std::nullopt;
  auto lesson = stored_lesson(db, session_id);
  if (!lesson) return std::nullopt;
  const auto program = classroom::program_row(db, session->context.course.course_id);
  const auto topic = db::get_concept(db, lesson->concept_id);
  // A missing session or lesson means there is nothing to show yet, but a lesson whose topic is
  // gone cannot be shown at all, so that is thrown.
  if (!topic) throw Refusal("lesson concept no longer exists");

  // Must come before content_view, which moves the lesson away: the check is derived from the
  // questions that the lesson still holds here.
  const auto round = check_round(db, *session, check_definition(*lesson), now);
  // An open lesson takes the next number: with 4 completed it is session 5. A finished one is
  // counted up to its own session and not by the current total, so lessons completed later do not
  // renumber it.
  const auto session_index =
      is_finished(session->status)
          ? classroom::completed_lessons_until(db, program.subject_id, session->id)
          : classroom::completed_lesson_count(db, program.subject_id) + 1;
  // The program's usual length is only the last resort, for a session with neither granted minutes
  // nor an appointment.
  auto shown = content_view(db, std::move(*lesson), *topic, program, session_index,
                            session_minutes(db, *session, program.session_minutes));
  shown.session_id = session->id;
  shown.runtime = classroom::LessonRuntime::Study;
  shown.lifecycle = lifecycle_name(session->status);
  shown.status = lesson_status(session->status);
  shown.revision = session->revision;
  shown.checkpoint = session->checkpoint;
  // Without a round the check stays unset, and the outcome below likewise until the session has a
  // graded result.
  if (round) shown.check = check_view(*round);
  if (const auto result = graded_result(db, session_id)) {
    shown.outcome = json::from_value<classroom::EngineeringSessionResult>(*result);
  }
  return shown;
}

}  // namespace reva::subjects::engineering
