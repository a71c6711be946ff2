/*
 * Checks a plan and words what was found, and works out how much of the agent plan's limit a pass
 * used. An empty problem list means the plan passed. `stage_plan_use` compares readings only
 * within one limit window or across a reset during the pass, and otherwise counts 0.
 */
#include "video/flow/plan_check.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "video/script/check.hpp"

namespace reva::video::flow {

using agents::store::RateLimitSummary;

std::vector<script::Problem> check_plan(const take::Files& files, const Row& row,
                                        const take::TakeBrief& brief,
                                        const lesson::CheckText& check, const script::Plan& plan,
                                        bool strict_length) {
  const auto lesson = files.lesson(brief);
  const script::CheckContext context{
      .lesson = lesson, .check = check, .bans = brief.bans, .voiced = nullptr, .tier = row.tier};
  auto checked = script::check(plan, context, strict_length);
  if (auto* problems = std::get_if<std::vector<script::Problem>>(&checked)) {
    return std::move(*problems);
  }
  return {};
}

std::string words(const std::vector<script::Problem>& problems) {
  std::vector<std::string> parts;
  for (const auto& problem : problems) {
    parts.push_back(problem.at ? *problem.at + ": " + problem.message : problem.message);
  }
  return text::join(parts, " ");
}

std::string check_found(const std::vector<std::string>& findings) {
  std::vector<std::string> parts;
  for (const auto& finding : findings) {
    // Closing full stops are dropped because the findings are joined with semicolons: "Frame 2 is
    // blank." goes in as "Frame 2 is blank".
    std::string_view part = text::trim(finding);
    while (part.ends_with('.')) part.remove_suffix(1);
    parts.emplace_back(part);
  }
  return "The check found what would stop the video being assembled: " + text::join(parts, "; ") +
         ". Change those frames, or start a new take.";
}

namespace {

bool same_window(const RateLimitSummary& one, const RateLimitSummary& other) {
  return one.window == other.window && one.resets_at == other.resets_at;
}

/// The reading began in the end's window before it rolled over during the pass.
bool rolled_over(const std::optional<RateLimitSummary>& reading, const RateLimitSummary& end,
                 std::int64_t started_at) {
  // Needs `end.resets_at` to be set, which the caller checks first. With a pass started at 1000, a
  // reading that resets at 1500 and an end that resets at 9000, the window rolled over.
  return reading && reading->window == end.window && reading->resets_at &&
         started_at <= *reading->resets_at && *reading->resets_at < *end.resets_at;
}

}  // namespace

double stage_plan_use(const std::optional<RateLimitSummary>& start,
                      const std::optional<RateLimitSummary>& first,
                      const std::optional<RateLimitSummary>& end, std::int64_t started_at) {
  if (!end || !end->utilization) return 0;
  const RateLimitSummary* before = nullptr;
  // The reading from before the pass is preferred, since the job's first reading may already
  // include some of its use.
  if (start && same_window(*start, *end)) {
    before = &*start;
  } else if (first && same_window(*first, *end)) {
    before = &*first;
  }
  if (before && before->utilization) {
    // From 0.40 to 0.46 gives 6 percentage points. A drop within the window counts as 0, so it
    // can't lower the take's total.
    return std::max(0.0, (*end->utilization - *before->utilization) * 100);
  }
  if (end->resets_at &&
      (rolled_over(start, *end, started_at) || rolled_over(first, *end, started_at))) {
    // The new window began during the pass, so all its use is counted; what was used before the
    // reset is left out.
    return *end->utilization * 100;
  }
  return 0;
}

}  // namespace reva::video::flow
