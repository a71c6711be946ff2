/*
 * Folds the stored grading results of the submitted rounds into one entry per criterion, in order
 * of first appearance.
 */
#include "domain/placement/criteria.hpp"

#include "base/lists.hpp"
#include "storage/error.hpp"

namespace reva::domain::placement {

std::vector<CriterionResult> criteria(std::span<const assessments::Round> rounds) {
  std::vector<CriterionResult> merged;
  for (const auto& round : rounds) {
    if (!round.submission) continue;
    for (auto& result : db::from_value<std::vector<CriterionResult>>(round.submission->result)) {
      if (auto* earlier = lists::find(merged, result.id, &CriterionResult::id)) {
        // A skipped follow-up keeps the earlier verdict: NeedsPractice then Unknown stays
        // NeedsPractice, while its evidence is still appended.
        if (result.verdict != Verdict::Unknown) earlier->verdict = result.verdict;
        lists::append(earlier->evidence, result.evidence);
      } else {
        merged.push_back(std::move(result));
      }
    }
  }
  return merged;
}

}  // namespace reva::domain::placement
