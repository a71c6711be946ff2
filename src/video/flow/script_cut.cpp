// Shortening the script along one of its ranked cuts, and asking the take's agent to revise the
// lines the learner marked.

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/time.hpp"
#include "video/flow/blockers.hpp"
#include "video/flow/gate.hpp"
#include "video/flow/plan_check.hpp"
#include "video/flow/script_gate.hpp"
#include "video/flow/stages.hpp"
#include "video/script/length.hpp"

namespace reva::video::flow {
namespace {

/// The cap the video's takes have used up between them, as the learner reads it.
std::optional<std::string> cap_used_up(const Row& row) {
  using agents::RunnerId;
  if (row.runner == RunnerId::ClaudeCli && row.cap_usd &&
      *row.cap_usd - row.video_spent_usd.value_or(0) < 0.01) {
    return money(*row.cap_usd);
  }
  if (row.runner == RunnerId::CodexCli && row.cap_tokens &&
      row.video_spent_tokens.value_or(0) >= *row.cap_tokens) {
    return fmt::format("{} token", *row.cap_tokens);
  }
  return std::nullopt;
}

void write_revising(const take::Files& files, bool revising) {
  auto progress = files.progress();
  progress.revising = revising;
  files.write(".vellacord/progress.json", progress);
}

}  // namespace

VideoJob apply_script_cut(Ctx& ctx, std::string_view id, const std::vector<std::string>& line_ids) {
  Gate gate{ctx, id};
  const auto& take = gate.take();
  require_script_gate(take.row);
  if (ctx.state.locked()) {
    throw Refusal("The desk is locked for study. Cut the lines once the session is over.");
  }
  const auto brief = take.files.brief();
  auto cut = script::apply_cut(plan_in(take.files), line_ids);
  if (const auto* refused = std::get_if<std::string>(&cut)) throw Refusal(*refused);
  const auto& plan = std::get<script::Plan>(cut);

  const auto check = knowledge_check(ctx.state, take.row);
  if (const auto problems = check_plan(take.files, take.row, brief, check, plan, false);
      !problems.empty()) {
    throw Refusal("The cut can't be applied: " + words(problems));
  }
  const auto marks = take.files.marks();
  const auto failed = keep_learner_plan(ctx, gate, brief, check, plan);
  announce(ctx, take.row.id);
  if (failed) throw Refusal("The cut couldn't be applied, so the script is unchanged: " + *failed);

  std::vector<take::Mark> kept;
  for (const auto& mark : marks) {
    if (std::ranges::find(plan.script.lines, mark.line_id, &script::Line::id) !=
        plan.script.lines.end()) {
      kept.push_back(mark);
    }
  }
  if (kept.empty()) {
    take.files.remove("marks.json");
  } else {
    take.files.write("marks.json", kept);
  }
  return job(ctx.state, take.row.id);
}

VideoJob revise_script(Ctx& ctx, std::string_view id) {
  Gate gate{ctx, id};
  const auto& take = gate.take();
  const auto& row = take.row;
  require_script_gate(row);
  if (take.files.marks().empty()) {
    throw Refusal("Mark the lines to revise, with what is wrong with each, first.");
  }
  if (const auto cap = cap_used_up(row)) {
    throw Refusal(fmt::format(
        "This video has used its {} cap, so a revision can't run. Edit the lines yourself, or "
        "make a new take with a higher cap.",
        *cap));
  }
  model_ready(ctx, row);
  if (const auto blocker = stage_blocker(ctx.state, row, row.overage_opt_in, time::now())) {
    throw Refusal(blocker->detail);
  }

  // Asked for only once the take is this revision's, so that a revision that lost the race to
  // claim it never takes back the one that won.
  gate.claim("UPDATE lesson_video SET status='running',stop_detail=NULL");
  try {
    write_revising(take.files, true);
  } catch (const std::exception&) {
    gate.give_back(std::nullopt);
    announce(ctx, row.id);
    throw;
  }
  return gate.hand_on();
}

}  // namespace reva::video::flow
