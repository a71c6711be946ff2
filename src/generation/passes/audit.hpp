#pragma once

#include <span>
#include <string_view>

#include "generation/lesson/records.hpp"
#include "generation/passes/job.hpp"
#include "research/researcher.hpp"
#include "storage/brief.hpp"

namespace reva::generator {

/// What the editor judges a lesson against.
struct AuditBasis {
  const db::CurriculumBrief& brief;
  std::string_view dossier;
  std::span<const research::ResearchSource> sources;
};

/// Has the lesson audited, and corrected where the editor objects, up to three times. After the
/// third audit a lesson with no score below 3 is let through with `review_notes`.
GeneratedCourse edit_course_quality(const LessonJob& job, GeneratedCourse lesson,
                                    const AuditBasis& basis);

}  // namespace reva::generator
