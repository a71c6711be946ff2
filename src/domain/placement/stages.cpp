/*
 * Walks the course and not the set, so labels follow course order and unknown ids are ignored.
 */
#include "domain/placement/stages.hpp"

#include <vector>

#include <fmt/core.h>

namespace reva::domain::placement {

std::string sampled_stages(const catalog::CourseDefinition& course,
                           const std::set<std::string>& stage_ids) {
  std::vector<std::string> labels;
  for (const auto& stage : course.entry_points) {
    if (stage_ids.contains(stage.id)) labels.push_back(stage.label);
  }
  if (labels.size() == course.entry_points.size()) return "every stage of this course";
  if (labels.empty()) return "no stage of this course";
  if (labels.size() == 1) return labels.front();
  // Names just the two ends: A1 and B1 sampled without A2 still read "A1 to B1".
  return fmt::format("{} to {}", labels.front(), labels.back());
}

}  // namespace reva::domain::placement
