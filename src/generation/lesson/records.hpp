#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/json/record.hpp"

namespace reva::generator {

inline constexpr std::size_t exit_question_count = 5;
inline constexpr std::size_t choice_count = 4;

/// One entry of a reading list.
struct Resource {
  std::string title;
  std::string url;
  std::string type;
  std::string why;
  static constexpr json::Rules json_rules{.defaulted = "type why"};
};
BOOST_DESCRIBE_STRUCT(Resource, (), (title, url, type, why))

/// A four-choice question at the end of a lesson.
struct ExitCheck {
  std::string prompt;
  std::vector<std::string> choices;
  /// The whole text of the right choice.
  std::string correct_answer;
  std::string explanation;
  std::string section;
  std::string learning_objective;
  static constexpr json::Rules json_rules{.defaulted = "explanation section learning_objective"};
};
BOOST_DESCRIBE_STRUCT(ExitCheck, (),
                      (prompt, choices, correct_answer, explanation, section, learning_objective))

struct Exercise {
  std::string title;
  std::string instructions;
  std::optional<std::string> starter_code;
  std::optional<std::string> deliverable;
  /// From the vaguest to the most direct.
  std::vector<std::string> hints;
  static constexpr json::Rules json_rules{.defaulted = "hints"};
};
BOOST_DESCRIBE_STRUCT(Exercise, (), (title, instructions, starter_code, deliverable, hints))

/// One engineering lesson.
struct GeneratedCourse {
  std::string title;
  std::string markdown;
  std::vector<Resource> resources;
  std::vector<std::string> key_takeaways;
  std::vector<ExitCheck> exit_questions;
  std::optional<Exercise> exercise;
  /// What the editor still objected to when the lesson was let through.
  std::vector<std::string> review_notes;
  /// Warns that the lesson was written without sources.
  std::optional<std::string> research_note;
  static constexpr json::Rules json_rules{.omitted_if_empty = "review_notes research_note"};
};
BOOST_DESCRIBE_STRUCT(GeneratedCourse, (),
                      (title, markdown, resources, key_takeaways, exit_questions, exercise,
                       review_notes, research_note))

}  // namespace reva::generator
