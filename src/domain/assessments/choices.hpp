#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "domain/assessments/records.hpp"

/// The multiple-choice check that ends a lesson of any subject.
namespace reva::classroom {

/// The learner's saved answers, without the questions.
struct CheckView {
  std::string round_id;
  /// What the next save or the submission must name.
  std::uint32_t revision = 0;
  domain::assessments::Responses responses;
  bool submitted = false;
};
BOOST_DESCRIBE_STRUCT(CheckView, (), (round_id, revision, responses, submitted))

inline CheckView check_view(const domain::assessments::Round& round) {
  return {round.id, round.revision, round.responses, round.submission.has_value()};
}

/// One graded question.
struct ClassroomCorrectionView {
  std::uint64_t question_id = 0;
  std::string prompt;
  std::string selected_answer;
  std::string correct_answer;
  bool correct = false;
  std::string explanation;
};
BOOST_DESCRIBE_STRUCT(ClassroomCorrectionView, (),
                      (question_id, prompt, selected_answer, correct_answer, correct, explanation))

/// Grades a stored question of either subject. A choice that it does not offer is refused as answer
/// `number`. So is a question without its own answer, which a restored archive can bring.
template <class Question>
ClassroomCorrectionView mark_choice(const Question& question, std::uint64_t choice,
                                    std::uint64_t number) {
  if (choice >= question.choices.size()) throw Refusal("answer {} is invalid", number);
  if (question.correct_index >= question.choices.size()) {
    throw Refusal(
        "Question {} is damaged and cannot be graded. Skip this lesson and start a new one.",
        question.id);
  }
  return {.question_id = question.id,
          .prompt = question.prompt,
          .selected_answer = question.choices[choice],
          .correct_answer = question.choices[question.correct_index],
          .correct = choice == question.correct_index,
          .explanation = question.explanation};
}

}  // namespace reva::classroom
