/*
 * Serves engineering lessons that are kept in the classroom table or as courses, rather than in
 * study sessions. Each lesson's content is a JSON payload, which is parsed and passed to the same
 * view, chat and evidence code that newer lessons use, with the remaining fields filled from the
 * row. Exercises take their saved draft and completion from whichever owner is named. Submission
 * is the only operation here that changes a lesson, and it does so in one transaction.
 */
#include "subjects/engineering/earlier.hpp"

#include "base/text.hpp"
#include "domain/languages/program.hpp"
#include "domain/programs/lesson_history.hpp"
#include "storage/gone.hpp"
#include "storage/legacy_lessons.hpp"
#include "subjects/engineering/chat.hpp"
#include "subjects/engineering/exercise.hpp"

namespace reva::classroom {
namespace {

namespace engineering = subjects::engineering;

// One row of the classroom table. The query, the members and the description below name the same
// columns in the same order, so a new column belongs in all three.
struct EarlierLesson {
  // Parses the payload anew on each call, so callers that need several parts keep the returned
  // value.
  StoredEngineeringLesson content() const {
    return json::read<StoredEngineeringLesson>(payload_json);
  }

  static constexpr std::string_view query = R"sql(
      SELECT subject_id, status, payload_json, agent_used, prompt_version
      FROM classroom_sessions WHERE id = ?1)sql";

  std::string subject_id;
  LessonStatus status{};
  std::string payload_json;
  std::string agent_used;
  std::string prompt_version;
};
BOOST_DESCRIBE_STRUCT(EarlierLesson, (),
                      (subject_id, status, payload_json, agent_used, prompt_version))

std::optional<EarlierLesson> find_lesson(Connection& db, std::int64_t id) {
  return db.first<EarlierLesson>(EarlierLesson::query, id);
}

/// The lesson, which a page may name after it left the desk: that is refused in words.
EarlierLesson lesson_of(Connection& db, std::int64_t id) {
  // For operations that cannot go on without the lesson. The lookups that may answer with nothing
  // use find_lesson instead.
  auto found = find_lesson(db, id);
  if (!found) throw db::lesson_gone();
  return std::move(*found);
}

// The owner names either a course or a classroom lesson, and the other id stays empty. The same
// owner finds the draft and the completion and is copied into the view, so what is shown and what
// was saved refer to one exercise.
template <class Exercise>
db::ExerciseView with_saved_work(Connection& db, const Exercise& exercise,
                                 const db::ExerciseOwner& owner) {
  auto shown = engineering::view_of(exercise, db::get_exercise_draft(db, owner),
                                    db::get_exercise_completion(db, owner));
  shown.course_id = owner.course_id;
  shown.classroom_session_id = owner.classroom_session_id;
  return shown;
}

// Answers are matched to questions by position, not by question id. With three questions, an
// answer list of two is refused as a whole.
engineering::GradedCheck grade(const std::vector<StoredQuestion>& questions,
                               const std::vector<std::uint64_t>& answers) {
  // Refused here because an empty check would otherwise score 1.0 and count as passed.
  if (questions.empty()) throw Refusal("this classroom lesson has no knowledge check to grade");
  if (answers.size() != questions.size()) throw Refusal("answer every classroom knowledge check");
  engineering::GradedCheck graded{.questions = questions};
  for (std::size_t index = 0; index < questions.size(); ++index) {
    graded.corrections.push_back(mark_choice(questions[index], answers[index], index + 1));
  }
  return graded;
}

}  // namespace

// An unknown id gives nothing, while a lesson whose topic has gone is refused: the first may be an
// ordinary miss, the second leaves a lesson that cannot be shown.
std::optional<EngineeringLessonView> engineering_view(Connection& db, std::int64_t lesson_id) {
  const auto lesson = find_lesson(db, lesson_id);
  if (!lesson) return std::nullopt;
  const auto program = program_row(db, lesson->subject_id);
  auto content = lesson->content();
  const auto topic = db::get_concept(db, content.concept_id);
  if (!topic) throw Refusal("classroom concept no longer exists");

  // The number passed on is one past the course's completed lessons, so after four it is 5.
  auto shown = engineering::content_view(db, std::move(content), *topic, program,
                                         completed_lesson_count(db, program.subject_id) + 1,
                                         program.session_minutes);
  // The payload holds only the content. Identity, status and the record of how the lesson was
  // written come from the row and are set once the content view is built.
  shown.session_id = std::to_string(lesson_id);
  shown.runtime = LessonRuntime::Legacy;
  shown.lifecycle = enums::name(lesson->status);
  shown.status = lesson->status;
  shown.agent_used = lesson->agent_used;
  shown.prompt_version = lesson->prompt_version;
  return shown;
}

std::optional<EngineeringLessonView> active_engineering_for(Connection& db,
                                                            std::string_view course_id) {
  // MAX yields one row even when no lesson matches, and its value is then null. The optional
  // receives that null, so the query does not need a separate test for existence.
  const auto newest = db.one<std::optional<std::int64_t>>(
      "SELECT MAX(id) FROM classroom_sessions WHERE subject_id = ?1 AND status = 'in_progress'",
      course_id);
  return newest ? engineering_view(db, *newest) : std::nullopt;
}

std::optional<db::ExerciseView> classroom_exercise(Connection& db, std::int64_t lesson_id) {
  const auto lesson = find_lesson(db, lesson_id);
  // An unknown lesson and a lesson without an exercise both end as nothing.
  const auto exercise = lesson ? lesson->content().exercise : std::nullopt;
  if (!exercise) return std::nullopt;
  return with_saved_work(db, *exercise, {.classroom_session_id = lesson_id});
}

std::optional<db::ExerciseView> course_exercise(Connection& db, std::int64_t course_id) {
  const auto exercise = db::get_course_exercise(db, course_id);
  if (!exercise) return std::nullopt;
  return with_saved_work(db, *exercise, {.course_id = course_id});
}

generator::CourseChatContext engineering_chat_context(Connection& db, std::int64_t lesson_id) {
  const auto lesson = lesson_of(db, lesson_id);
  const auto content = lesson.content();
  const auto topic = db::get_concept(db, content.concept_id);
  if (!topic) throw Refusal("classroom chat concept not found");
  // The stored lesson has the same type as a newer one, so the shared context builder takes it as
  // it is.
  return engineering::chat_context(content, lesson.subject_id, *topic->brief);
}

// A course keeps only its text and topic number here, so the title, focus, outcome and artifact
// are read from the topic.
generator::CourseChatContext course_chat_context(Connection& db, std::int64_t course_id) {
  const auto course = db::get_course(db, course_id);
  if (!course) throw db::lesson_gone();
  const auto topic = db::get_concept(db, course->concept_id);
  if (!topic) throw Refusal("course concept not found");
  return {.title = topic->title,
          .focus = topic->focus,
          .course = course->markdown,
          .learner_outcome = topic->brief->learner_outcome,
          .cumulative_artifact = topic->brief->artifact,
          .exercise = engineering::exercise_text(db::get_course_exercise(db, course_id))};
}

EngineeringSessionResult submit_engineering_session(Connection& db,
                                                    const SubmitEngineeringInput& input,
                                                    std::string_view today) {
  // Opened before the status is read, so that the check, the evidence and the completed status
  // belong together. Deferred mode in SQLite takes no write lock until the first write.
  Transaction write{db, Transaction::Mode::Deferred};
  const auto lesson = lesson_of(db, input.session_id);
  // Keeps a second submission from recording the same evidence and moving the mastery twice.
  if (lesson.status != LessonStatus::InProgress) {
    throw Refusal("this classroom session is already finished");
  }
  const auto content = lesson.content();
  // Both refusals of the grading come before the first write.
  const auto graded = grade(content.questions, input.answers);

  engineering::record_evidence(db, input.session_id, domain::sessions::SessionKind::Lesson,
                               content.concept_id, graded, today);
  const Json response{{"answers", input.answers}, {"reflection", text::trimmed(input.reflection)}};
  db.run(R"sql(
      UPDATE classroom_sessions
      SET status = 'completed', score = ?2, response_json = ?3, completed_at = ?4
      WHERE id = ?1)sql",
         input.session_id, graded.score(), json::write(response), language::now_iso());
  // Leaving earlier by an exception skips this, so evidence is not committed for a lesson that
  // stays in progress.
  write.commit();
  return graded.result(std::to_string(input.session_id), lesson.subject_id);
}

}  // namespace reva::classroom
