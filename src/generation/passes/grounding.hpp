#pragma once

#include <span>
#include <string>

#include "generation/lesson/records.hpp"
#include "generation/passes/job.hpp"
#include "research/researcher.hpp"

namespace reva::generator {

/// Leaves in the reading list only links that answer or that the curriculum names, adds the
/// sources, and sees that the body cites two of them. Too few citations get one correction.
GeneratedCourse ensure_source_grounding(const LessonJob& job, GeneratedCourse lesson,
                                        std::span<const research::ResearchSource> sources,
                                        std::span<const std::string> curriculum_links);

}  // namespace reva::generator
