/*
 * Decides a take's next step from its progress record, tier and plan, without changing anything.
 * `next_step` tests the conditions in order and returns at the first that holds, so moving one
 * changes which pass wins. `job_running` is separate and tells whether a video is under way.
 */
#include <algorithm>

#include "video/flow/loop.hpp"
#include "video/script/length.hpp"
#include "video/skill.hpp"

namespace reva::video::flow {
namespace {

bool finished(const take::Progress& progress, std::string_view name) {
  return std::ranges::find(progress.done, name) != progress.done.end();
}

NextStep after_planning(bool covers) {
  if (covers) return {NextStep::Script{}};
  return {NextStep::Voice{}};
}

// An explainer gets one pass per lens: three lenses would give lens-1, lens-2 and lens-3. Other
// tiers get a single review.
std::vector<Pass> review_passes(agents::VideoTier tier) {
  if (tier != agents::VideoTier::Explainer) return {Pass{.kind = Pass::Kind::Review}};
  std::vector<Pass> passes;
  const auto count = skill::lenses().size();
  for (std::uint32_t lens = 1; lens <= count; ++lens) {
    passes.push_back({.kind = Pass::Kind::Lens, .lens = lens});
  }
  return passes;
}

}  // namespace

NextStep next_step(const take::Progress& progress, agents::VideoTier tier,
                   const std::optional<script::Plan>& plan, bool covers) {
  // A revision or a repair goes ahead of everything else, even when the plan and the reviews are
  // finished.
  if (progress.revising) return {Pass{.kind = Pass::Kind::Revise}};
  if (progress.repair_of) return {Pass{.kind = Pass::Kind::Repair}};
  if (!plan || !finished(progress, "plan")) return {Pass{.kind = Pass::Kind::Plan}};
  // Once the script gate has been reached, reviews and trimming are not taken up again.
  if (progress.reached_script) return after_planning(covers);
  for (const auto& pass : review_passes(tier)) {
    if (!finished(progress, pass.name())) return {pass};
  }
  // Trimming happens once: a script still too long after it goes on as it is.
  if (finished(progress, "trim")) return after_planning(covers);
  const auto length = script::length(plan->script, tier, nullptr);
  if (length.seconds > length.trim_above) return {Pass{.kind = Pass::Kind::Trim}};
  return after_planning(covers);
}

bool job_running(Desk& desk, Connection& db) {
  if (db.one<std::int64_t>("SELECT COUNT(*) FROM lesson_video WHERE status='running'") > 0) {
    return true;
  }
  // Also true while an advance is under way with no row marked as running.
  return desk.jobs.advancing().has_value();
}

}  // namespace reva::video::flow
