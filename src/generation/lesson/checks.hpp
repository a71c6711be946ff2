#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "generation/lesson/budget.hpp"
#include "generation/lesson/records.hpp"

/// The fixed checks that every engineering lesson must pass.
namespace reva::generator {

/// The first rule that is broken, worded for the agent that has to mend it.
using Finding = std::optional<std::string>;

/// The quality gate picks its repair by the words of this finding.
Finding validate_course_body(std::string_view body, const LessonBudget& budget);
Finding validate_course_metadata(const GeneratedCourse& lesson);
Finding validate_generated_course_for(const GeneratedCourse& lesson, const LessonBudget& budget);
Finding validate_mcq(std::string_view prompt, std::span<const std::string> choices,
                     std::string_view correct_answer, std::string_view explanation);

/// How far the lesson and each section are from their word floors, one to a line.
std::string course_depth_report(std::string_view body, const LessonBudget& budget);

}  // namespace reva::generator
