#pragma once

#include "generation/lesson/records.hpp"
#include "generation/passes/job.hpp"

namespace reva::generator {

/// Gives back a lesson that passes the fixed checks, after at most two corrections of its body and
/// two of its metadata, or throws. One that passes at once costs no call.
GeneratedCourse ensure_course_quality(const LessonJob& job, GeneratedCourse lesson);

}  // namespace reva::generator
