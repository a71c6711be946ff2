/*
 * Builds the check for a language lesson and turns a submitted check into the programme's result.
 * The definition joins the lesson's questions with the pass named in the selection. On submission,
 * the questions stored in the round are marked against the saved choices, and the marks go with
 * the learner's own production into the programme's grading.
 */
#include "subjects/language/check.hpp"

#include "base/text.hpp"

namespace reva::subjects::language {
namespace {

using reva::language::LanguageCheckResult;
using reva::language::MarkedAnswers;

constexpr std::string_view rubric_version = "language-check-v1";

/// Names the pass in the check's context and in the session's outcome.
Json pass_taught(const Selection& chosen) {
  return {{"level", chosen.level}, {"unit_slug", chosen.unit_slug}, {"phase", chosen.phase}};
}

MarkedAnswers mark(const Round& round) {
  MarkedAnswers marked;
  for (const auto& item : round.items) {
    const auto question = json::from_value<reva::language::StoredQuestion>(item.body);
    // Each item carries its whole stored question, so marking needs the round alone and doesn't
    // read the lesson again.
    marked.mark(question, saved_choice(round, item), question.id);
  }
  return marked;
}

std::map<std::string, Json> saved_work(const LanguageCheckInput& input) {
  return {{"writing_response", text::trimmed(input.writing_response)},
          {"speaking_completed", input.speaking_completed},
          {"listened", input.listened},
          {"confidence", input.clamped_confidence()}};
}

Json record_outcome(Connection& db, const std::string& session_id, const Selection& chosen,
                    const MarkedAnswers& marked, const LanguageCheckInput& input,
                    std::string_view today) {
  const auto graded = reva::language::project_completion(
      db, {chosen.language, chosen.level, chosen.unit_slug, chosen.phase, marked.results, input},
      today);
  // The programme is viewed only after the completion is projected, so the result reports the
  // standing that follows this pass.
  auto outcome = pass_taught(chosen);
  outcome["result"] =
      json::to_value(check_result(session_id, graded, marked.corrections,
                                  reva::language::program_view(db, chosen.language, today)));
  return outcome;
}

}  // namespace

CheckDefinition check_definition(const Selection& chosen, const StoredLesson& lesson) {
  return {rubric_version, pass_taught(chosen), check_items(lesson.questions)};
}

json::Sorted<LanguageCheckResult> submit(Connection& db, const DisplayedCheck& check,
                                         const LanguageCheckInput& input, std::string_view today,
                                         Instant now) {
  const auto grade = [&](const Session& session, const Round& round) {
    // Marking happens here, while the outcome is recorded only when the inner function is called.
    // The selection and the marks are therefore held by value, as `session` and `round` are only
    // lent to this call; the references captured beside them outlast `submit_check`.
    return Grading{saved_work(input), [&, chosen = selection(session), marked = mark(round)] {
                     return record_outcome(db, check.session_id, chosen, marked, input, today);
                   }};
  };
  return {json::from_value<LanguageCheckResult>(submit_check(db, check, grade, now))};
}

}  // namespace reva::subjects::language
