#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/classes/paths.hpp"
#include "domain/programs/program_row.hpp"
#include "domain/sessions/records.hpp"
#include "generation/lesson/records.hpp"

namespace reva::classroom {

struct StoredQuestion {
  /// Counted from 1.
  std::uint64_t id = 0;
  std::string prompt;
  std::vector<std::string> choices;
  std::uint64_t correct_index = 0;
  std::string explanation;
  /// The part of the lesson that it checks.
  std::string section;
  std::string learning_objective;

  static constexpr json::Rules json_rules{.defaulted = "explanation section"};
};
BOOST_DESCRIBE_STRUCT(StoredQuestion, (),
                      (id, prompt, choices, correct_index, explanation, section,
                       learning_objective))

/// The `source` of a review, whose questions are either new to the learner or were seen before.
inline constexpr std::string_view fresh_review_source = "retrieval:fresh";
inline constexpr std::string_view repeated_review_source = "retrieval:repeat";

/// A prepared engineering lesson or review, with its answers. It never changes once it is stored.
struct StoredEngineeringLesson {
  std::int64_t concept_id = 0;
  std::string concept_title;
  std::string category;
  std::string title;
  std::string markdown;
  std::vector<generator::Resource> resources;
  std::vector<std::string> review_notes;
  std::optional<std::string> research_note;
  /// "standard" or "beginner".
  std::string level{standard_level()};
  std::vector<StoredQuestion> questions;
  std::optional<generator::Exercise> exercise;
  /// The runner that wrote it, or one of the two sources of a review.
  std::string source;
  std::optional<domain::classes::PathReference> path;

  domain::sessions::SessionKind kind() const;
  bool fresh_sample() const { return source != repeated_review_source; }

  static constexpr json::Rules json_rules{.defaulted = "review_notes level"};
};
BOOST_DESCRIBE_STRUCT(StoredEngineeringLesson, (),
                      (concept_id, concept_title, category, title, markdown, resources,
                       review_notes, research_note, level, questions, exercise, source, path))

/// The positions of the choices that are this answer, white space at the ends aside.
std::vector<std::uint64_t> matching_choices(const std::vector<std::string>& choices,
                                            std::string_view answer);

/// Refuses anything but five questions, each with exactly one right choice.
std::vector<StoredQuestion> stored_questions(const generator::GeneratedCourse& course);

}  // namespace reva::classroom

namespace reva::subjects::engineering {

/// Nothing while the session has no lesson.
std::optional<classroom::StoredEngineeringLesson> stored_lesson(Connection& db,
                                                                std::string_view session_id);

}  // namespace reva::subjects::engineering
