#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "domain/assessments/engine.hpp"
#include "domain/placement/bank.hpp"

/// A round of bank questions in the assessment engine, as placement checks and unit challenges
/// both hold it.
namespace reva::domain::placement {

/// A question as the learner sees it, without its answer.
struct QuestionView {
  std::string id;
  std::string label;
  std::string prompt;
  std::vector<Choice> choices;
};
BOOST_DESCRIBE_STRUCT(QuestionView, (), (id, label, prompt, choices))

std::vector<assessments::Item> as_items(const std::vector<Question>& questions);
std::vector<Question> questions_of(const assessments::Round& round);
std::vector<QuestionView> question_views(const assessments::Round& round);
/// A response for every question: an empty draft where none is saved.
assessments::Responses all_responses(const assessments::Round& round);

/// Refuses a response that names no choice of the question, or contradicts its own status.
void check_response(const Question& question, const assessments::Response& response);

/// Grades the saved answers and submits them, in the caller's transaction. A round that is
/// already submitted stays as it is, whatever the revision.
void grade_and_submit(Connection& db, const assessments::Owner& owner,
                      const assessments::Round& round, std::uint32_t expected_revision,
                      assessments::Afterwards afterwards, Instant now);

}  // namespace reva::domain::placement
