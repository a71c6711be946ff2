/*
 * Carries bank questions through the assessment engine: they are stored as round items, read back
 * for display and grading, and their results submitted as one JSON value. Answers are checked for
 * shape when given and for correctness when the round is submitted.
 */
#include "domain/placement/rounds.hpp"

#include "base/lists.hpp"
#include "domain/placement/criteria.hpp"
#include "storage/error.hpp"

namespace reva::domain::placement {
namespace {

using assessments::Response;
using assessments::ResponseStatus;

Verdict verdict_on(const Question& question, const Response& response) {
  if (response.status == ResponseStatus::Draft) throw Refusal("confirm or skip every question");
  if (response.status == ResponseStatus::Skipped) return Verdict::Unknown;
  return response.answer == question.answer ? Verdict::Passed : Verdict::NeedsPractice;
}

CriterionResult grade(const Question& question, const assessments::Responses& responses) {
  // Unlike a skipped question, one without any saved response stops the grading of the whole
  // round.
  if (!responses.contains(question.id)) throw Refusal("answer or skip every question");
  const Response& response = responses.at(question.id);
  const Verdict verdict = verdict_on(question, response);
  // Looked up for skipped and wrong answers too, because the evidence shows the right choice's
  // text in each case.
  const Choice* right = lists::find(question.choices, question.answer, &Choice::id);
  if (!right) throw Refusal("invalid authored diagnostic question");
  return {.id = question.criterion,
          .competency = question.competency,
          .entry_point = question.entry_point,
          .label = question.label,
          .verdict = verdict,
          .evidence = {{question.id, response, verdict, question.explanation, right->text}}};
}

}  // namespace

std::vector<assessments::Item> as_items(const std::vector<Question>& questions) {
  return lists::map(questions, [](const Question& question) {
    // The whole question goes into the item, answer and explanation included, so grading reads the
    // round's own copy and not the bank.
    return assessments::Item{question.id, json::to_value(question)};
  });
}

std::vector<Question> questions_of(const assessments::Round& round) {
  return lists::map(round.items,
                    [](const auto& item) { return db::from_value<Question>(item.body); });
}

std::vector<QuestionView> question_views(const assessments::Round& round) {
  return lists::map(questions_of(round), [](const Question& question) {
    return QuestionView{question.id, question.label, question.prompt, question.choices};
  });
}

assessments::Responses all_responses(const assessments::Round& round) {
  assessments::Responses responses = round.responses;
  // try_emplace leaves a saved response untouched and adds a default one where the id is absent.
  for (const auto& item : round.items) responses.try_emplace(item.id);
  return responses;
}

void check_response(const Question& question, const Response& response) {
  // An empty answer goes with a draft or a skip, a chosen one with a draft or a confirmed answer.
  // So a skip that still names a choice is refused, as is a confirmed answer without one.
  const bool sound = response.answer.empty()
                         ? response.status != ResponseStatus::Answered
                         : response.status != ResponseStatus::Skipped &&
                               lists::contains(question.choices, response.answer, &Choice::id);
  if (!sound) throw Refusal("select an available answer or explicitly skip this question");
}

void grade_and_submit(Connection& db, const assessments::Owner& owner,
                      const assessments::Round& round, std::uint32_t expected_revision,
                      assessments::Afterwards afterwards, Instant now) {
  // Tested before the revision, so that repeating a submission does nothing instead of being
  // refused.
  if (round.submission) return;
  if (expected_revision != round.revision) {
    throw Refusal("answers changed; submit the saved revision");
  }
  // Grades every question before anything is written; one draft or missing response throws and
  // leaves the round open.
  const auto results = lists::map(questions_of(round), [&](const Question& question) {
    return grade(question, round.responses);
  });
  assessments::submit_in_transaction(db, owner, round, json::to_value(results), afterwards, now);
}

}  // namespace reva::domain::placement
