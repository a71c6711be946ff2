#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "custom/gate.hpp"
#include "custom/store.hpp"

namespace reva::commands::custom {

/// The cited addresses that still wait for the learner, each once with the topic of its first
/// check: failed, not accepted, and still cited by the draft.
inline std::vector<std::pair<std::string, std::string>> pending_sources(
    const domain::custom::CustomCourseView& view) {
  const auto cited = domain::custom::cited_sources(view.draft);
  const std::set<std::string> cited_set{cited.begin(), cited.end()};
  std::set<std::string> listed;
  std::vector<std::pair<std::string, std::string>> pending;
  for (const auto& check : view.sources) {
    if (check.state == domain::custom::reachable || check.accepted) continue;
    if (!cited_set.contains(check.url) || !listed.insert(check.url).second) continue;
    pending.emplace_back(check.topic, check.url);
  }
  return pending;
}

}  // namespace reva::commands::custom
