#pragma once

#include <string>
#include <string_view>

#include "generation/lesson/records.hpp"
#include "generation/passes/job.hpp"

namespace reva::generator {

/// Has the title, reading list, takeaways, questions and exercise written for a body, which stays
/// as it is. `feedback` says what was wrong with the last attempt. Nothing is checked here.
GeneratedCourse course_metadata(const LessonJob& job, std::string body, std::string_view feedback);

}  // namespace reva::generator
