#pragma once

#include <set>
#include <string>

#include "catalog/course.hpp"

namespace reva::domain::placement {

/// The stages of the course that a check sampled, in words: "every stage of this course", "A1",
/// or "A1 to A2" from the first to the last in the course's order.
std::string sampled_stages(const catalog::CourseDefinition& course,
                           const std::set<std::string>& stage_ids);

}  // namespace reva::domain::placement
