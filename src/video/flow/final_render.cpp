/*
 * Checks that a previewed take can still be rendered from what its folder holds, then claims it
 * for the final stage. The gate keeps its lock from the reading to the claim, and the claim is the
 * first write, so a refusal before it leaves the take waiting at its preview.
 */
#include "base/error.hpp"
#include "video/flow/final.hpp"
#include "video/flow/gate.hpp"
#include "video/flow/script_gate.hpp"
#include "video/flow/stages.hpp"
#include "video/frames/board_frames.hpp"

namespace reva::video::flow {

VideoJob render_final(Ctx& ctx, std::string_view id) {
  auto& desk = ctx.state;
  Gate gate{ctx, id};
  const auto& [row, files] = gate.take();
  if (row.status != "awaiting" || row.stage != "preview") {
    throw Refusal(
        "This take isn't waiting at its preview, so its final video can't be rendered now.");
  }
  if (desk.locked()) {
    throw Refusal("The desk is locked for study. Render the final video once the session is over.");
  }
  const auto plan = files.plan();
  if (!plan) throw Refusal("This take's plan is missing from its folder. Start a new take.");
  const auto approval = files.read<take::Approval>("approval.json");
  if (!approval)
    throw Refusal("This take's approval is missing from its folder. Start a new take.");
  const auto changes = frames::changes(files.folder());
  // Frames and draft must both be up to date: current frames with a draft that isn't assembled are
  // refused too.
  if (!frames::current(files.folder(), *plan, changes, approval->words) || !assembled(files)) {
    throw Refusal(
        "The draft doesn't show the frames as they are now. Resume the video to assemble it "
        "again.");
  }
  if (!voiced(files, plan)) {
    throw Refusal(
        "The take's voice is missing from its folder, so its video can't be assembled. Start a new "
        "take.");
  }
  // The loop's after_sketch starts the final render on this stage.
  gate.claim("UPDATE lesson_video SET status='running',stage='final',stop_detail=NULL");
  return gate.hand_on();
}

}  // namespace reva::video::flow
