/*
 * Turns the checks of a generated course into stored questions, and reads a stored lesson back
 * from its session. A right answer arrives as text and is kept as an index into the choices, so
 * each one must match exactly one choice before the lesson can be stored.
 */
#include "subjects/engineering/lesson.hpp"

#include "base/text.hpp"
#include "domain/sessions/leases.hpp"

namespace reva::classroom {
namespace {

StoredQuestion stored_question(const generator::ExitCheck& check, std::uint64_t number) {
  // With the choices "stack" and " heap " and the answer "heap" this is {1}, so the stored index
  // is 1. Two choices that differ only in the white space around them both match, and the check is
  // refused.
  const auto right = matching_choices(check.choices, check.correct_answer);
  if (right.empty()) {
    throw Refusal("classroom course check {} has no matching correct answer", number);
  }
  if (right.size() > 1) {
    throw Refusal("classroom course check {} has an ambiguous correct answer", number);
  }
  return {.id = number,
          .prompt = check.prompt,
          .choices = check.choices,
          .correct_index = right.front(),
          .explanation = check.explanation,
          .section = check.section,
          .learning_objective = check.learning_objective};
}

}  // namespace

domain::sessions::SessionKind StoredEngineeringLesson::kind() const {
  using enum domain::sessions::SessionKind;
  // The kind is not stored but derived from the prefix that both review sources share. A further
  // review source must begin with it too, or its reviews would count as lessons.
  return source.starts_with("retrieval:") ? Retrieval : Lesson;
}

std::vector<std::uint64_t> matching_choices(const std::vector<std::string>& choices,
                                            std::string_view answer) {
  std::vector<std::uint64_t> positions;
  for (std::size_t position = 0; position < choices.size(); ++position) {
    if (text::trim(choices[position]) == text::trim(answer)) positions.push_back(position);
  }
  return positions;
}

std::vector<StoredQuestion> stored_questions(const generator::GeneratedCourse& course) {
  std::vector<StoredQuestion> questions;
  for (const auto& check : course.exit_questions) {
    // The size is read before the question is added, so the first check gets 0 + 1 = 1.
    questions.push_back(stored_question(check, questions.size() + 1));
  }
  if (questions.size() != generator::exit_question_count) {
    throw Refusal("classroom course produced {} validated checks; expected {}", questions.size(),
                  generator::exit_question_count);
  }
  return questions;
}

}  // namespace reva::classroom

namespace reva::subjects::engineering {

std::optional<classroom::StoredEngineeringLesson> stored_lesson(Connection& db,
                                                                std::string_view session_id) {
  const auto version = domain::sessions::lesson(db, session_id);
  if (!version) return std::nullopt;
  return json::from_value<classroom::StoredEngineeringLesson>(version->content.body);
}

}  // namespace reva::subjects::engineering
