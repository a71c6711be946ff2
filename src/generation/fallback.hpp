#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generation/lesson/records.hpp"

namespace reva::generator {

struct GeneratedQuestion {
  std::string prompt;
  /// "mcq" has four choices; "free" has none, and its `correct_answer` is a model answer.
  std::string kind;
  std::optional<std::vector<std::string>> choices;
  std::string correct_answer;
  std::string explanation;
  std::string section;
  std::string learning_objective;
  static constexpr json::Rules json_rules{.defaulted = "section learning_objective"};
};
BOOST_DESCRIBE_STRUCT(GeneratedQuestion, (),
                      (prompt, kind, choices, correct_answer, explanation, section,
                       learning_objective))

/// A reference lesson that comes with a course. Reviews draw on it.
struct FallbackCourse {
  std::string slug;
  std::string kind;
  std::string title;
  std::string markdown;
  std::vector<Resource> resources;
  std::vector<std::string> key_takeaways;
  std::vector<GeneratedQuestion> questions;
  std::optional<Exercise> exercise;
  static constexpr json::Rules json_rules{.defaulted = "kind resources key_takeaways"};
};
BOOST_DESCRIBE_STRUCT(FallbackCourse, (),
                      (slug, kind, title, markdown, resources, key_takeaways, questions, exercise))

std::optional<FallbackCourse> fallback_for_slug(std::string_view course_id, std::string_view slug);

}  // namespace reva::generator
