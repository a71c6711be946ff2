#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generation/fallback.hpp"
#include "storage/concepts.hpp"
#include "subjects/engineering/lesson.hpp"
#include "subjects/planning.hpp"

/// Spaced reviews. They are built from questions that the desk already holds, so no agent runs.
namespace reva::subjects::engineering {

struct DueTopic {
  std::int64_t concept_id = 0;
  std::string due_date;
};
BOOST_DESCRIBE_STRUCT(DueTopic, (), (concept_id, due_date))

/// The longest overdue first.
std::vector<DueTopic> review_due(Connection& db, std::string_view course_id,
                                 std::string_view today);
std::size_t count_review_due(Connection& db, std::string_view course_id, std::string_view today);

/// Plans a review of the first due topic, or returns the class's unfinished review. An unfinished
/// lesson is refused.
Session plan_review(Connection& db, const classroom::ProgramRow& program, std::string_view today,
                    Instant now);
/// A review that is already prepared stays as it is.
Session prepare_review(Connection& db, std::string_view session_id, Instant now);

/// The first multiple-choice questions of a reference lesson.
std::vector<classroom::StoredQuestion> bundled_questions(const generator::FallbackCourse& lesson);
/// The questions of the class's newest lesson on the topic. Reviews do not count.
std::optional<std::vector<classroom::StoredQuestion>> previous_lesson_questions(
    Connection& db, std::string_view class_id, std::string_view slug);

}  // namespace reva::subjects::engineering
