#pragma once

#include <string>
#include <string_view>

#include "generation/passes/job.hpp"

/// The quality gate's repairs. Each gives a new body, which the gate then checks again.
namespace reva::generator {

/// One call for each thin section. An answer that is no longer than the section is dropped.
std::string expand_course_body(const LessonJob& job, std::string_view title, std::string_view body);
std::string condense_course_body(const LessonJob& job, std::string_view body);
/// One call for all the hints that are missing.
std::string write_section_hints(const LessonJob& job, std::string_view body);
/// One call for each section with a tell. An answer that loses much of the section is dropped.
std::string clean_course_prose(const LessonJob& job, std::string_view body);
/// For any finding that has no repair of its own.
std::string correct_course_body(const LessonJob& job, std::string_view body,
                                std::string_view finding);

}  // namespace reva::generator
