/*
 * Grades an engineering check and turns the answers into evidence about its topic. Grading reads
 * the frozen round and writes nothing; the evidence is written later by a callback that the shared
 * submission runs while it completes the session. Questions and corrections travel as two lists in
 * the same order, and the writing step pairs them by index. Lessons of the older kind use the same
 * evidence step with a numeric id.
 */
#include "subjects/engineering/check.hpp"

#include "base/text.hpp"
#include "domain/languages/program.hpp"
#include "domain/mastery/mastery.hpp"
#include "subjects/engineering/planning.hpp"

namespace reva::subjects::engineering {
namespace {

using classroom::EngineeringSessionResult;
using domain::sessions::SessionKind;

constexpr std::string_view rubric_version = "engineering-check-v1";

/// What a wrong answer tells the tutor of later lessons.
std::string misconception(const classroom::ClassroomCorrectionView& correction) {
  // A right answer is stored with an empty misconception.
  if (correction.correct) return {};
  return fmt::format("Selected “{}” instead of “{}”. {}", correction.selected_answer,
                     correction.correct_answer, correction.explanation);
}

// Gives the id if the lesson has this type and nothing otherwise. Called once for each type, it
// fills one of the two id columns of an attempt and leaves the other null.
template <class Id>
std::optional<Id> id_as(const LessonId& lesson) {
  const Id* id = std::get_if<Id>(&lesson);
  return id ? std::optional{*id} : std::nullopt;
}

}  // namespace

double GradedCheck::score() const {
  // A check without questions counts as fully right, which also avoids dividing by zero.
  if (corrections.empty()) return 1.0;
  const auto right =
      std::ranges::count_if(corrections, &classroom::ClassroomCorrectionView::correct);
  // Converted before dividing, since whole-number division would turn 3 right of 4 into 0 instead
  // of 0.75.
  return static_cast<double>(right) / static_cast<double>(corrections.size());
}

EngineeringSessionResult GradedCheck::result(std::string session_id, std::string subject_id) const {
  // The kind and the freshness keep their defaults, those of a lesson; the caller sets them for a
  // review.
  return {.session_id = std::move(session_id),
          .subject_id = std::move(subject_id),
          .passed = score() >= mastery::pass_mark,
          .score = score(),
          .corrections = corrections};
}

void record_evidence(Connection& db, const LessonId& lesson, SessionKind kind,
                     std::int64_t concept_id, const GradedCheck& check, std::string_view today) {
  // Taken once, so that all answers of one check carry the same time.
  const std::string attempted_at = reva::language::now_iso();
  for (std::size_t index = 0; index < check.questions.size(); ++index) {
    const auto& question = check.questions[index];
    // Relies on there being a correction for each question at the same index; a shorter list would
    // be read past its end.
    const auto& correction = check.corrections[index];
    db.run(R"sql(
        INSERT INTO classroom_exit_attempts
          (study_session_id, session_id, concept_id, question_id, section, learning_objective,
           misconception, correct, attempted_at)
        VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9))sql",
           id_as<std::string>(lesson), id_as<std::int64_t>(lesson), concept_id, question.id,
           question.section, question.learning_objective, misconception(correction),
           correction.correct, attempted_at);
  }
  // A review skips this step but still moves the mastery by its score below.
  if (kind == SessionKind::Lesson) mastery::record_course_read(db, concept_id, today);
  mastery::record_quiz_outcome(db, concept_id, today, check.score());
}

CheckDefinition check_definition(const classroom::StoredEngineeringLesson& lesson) {
  return {.rubric_version = rubric_version,
          .context = {{"concept_id", lesson.concept_id}},
          .items = check_items(lesson.questions)};
}

GradedCheck grade(const Round& round) {
  GradedCheck graded;
  for (const auto& item : round.items) {
    auto question = json::from_value<classroom::StoredQuestion>(item.body);
    // Throws for an unanswered item, so a graded check is complete or is not returned at all.
    const auto choice = saved_choice(round, item);
    graded.corrections.push_back(classroom::mark_choice(question, choice, choice));
    graded.questions.push_back(std::move(question));
  }
  return graded;
}

EngineeringSessionResult submit(Connection& db, const DisplayedCheck& check,
                                std::string_view reflection, std::string_view today, Instant now) {
  const auto grader = [&](const Session& session, const Round& round) -> Grading {
    const GradedCheck graded = grade(round);
    const auto concept_id = selection(session).concept_id;
    auto result = graded.result(session.id, session.context.course.course_id);
    // Corrects the lesson defaults when the stored lesson can be read, so that a review is
    // recorded as one.
    if (const auto lesson = stored_lesson(db, session.id)) {
      result.kind = lesson->kind();
      result.fresh_sample = lesson->fresh_sample();
    }
    // The callback runs after this grader has returned, so the graded answers and the result are
    // captured by value; references to these locals would dangle. The database and the text behind
    // `today` belong to the caller, which is still waiting.
    const auto record = [&db, today, graded, concept_id, result] {
      record_evidence(db, result.session_id, result.kind, concept_id, graded, today);
      return Json{{"concept_id", concept_id}, {"result", json::to_value(result)}};
    };
    return {.work = {{"reflection", text::trimmed(reflection)}}, .record = record};
  };
  // Both a first and a repeated submission come back as JSON, so both are read into the typed
  // result here.
  return json::from_value<EngineeringSessionResult>(submit_check(db, check, grader, now));
}

}  // namespace reva::subjects::engineering
