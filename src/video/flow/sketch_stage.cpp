/*
 * Sketches the frames of a take and decides where the take stands afterwards. `making` gathers the
 * brief, lesson, knowledge check, voice manifest and changes, and also serves the frame edits at
 * the gate. `sketch_stage` then looks for the tools, takes a place with the job registry and draws
 * the board. Success waits at `sketch_board`; a missing toolchain, a refused place or a learner's
 * stop waits at `sketch`, from where the stage can run again.
 */
#include "base/error.hpp"
#include "video/failed.hpp"
#include "video/flow/stages.hpp"
#include "video/flow/staging.hpp"
#include "video/frames/sketch.hpp"
#include "video/voice/manifest.hpp"

namespace reva::video::flow {

Making making(Ctx& ctx, const Row& row, const take::Files& files, const script::Plan& plan) {
  auto brief = files.brief();
  auto manifest = voice::manifest(files.folder());
  // A manifest that exists isn't enough: it must also cover this plan's script, because the frames
  // take their times from the voice.
  if (!manifest || !voice::covers(*manifest, plan.script, files.folder())) {
    throw Refusal(
        "The take's voice is missing from its folder, so its frames can't be timed. Start a new "
        "take.");
  }
  auto lesson = files.lesson(brief);
  auto check = knowledge_check(ctx.state, row);
  // A take with no changes file simply has no changes yet.
  auto changes = files.read<frames::Changes>("sketch/changes.json").value_or(frames::Changes{});
  return {std::move(brief), std::move(lesson), std::move(check), std::move(*manifest),
          std::move(changes)};
}

Halt sketch_stage(Ctx& ctx, jobs::FlowHold& hold, const Row& row, const take::Files& files,
                  const script::Plan& plan, const take::Approval& approval) {
  // Recorded before `making`, which can throw, so that a failure there is already filed under this
  // stage.
  set_stage(ctx, row.id, "sketch");
  const auto made = making(ctx, row, files, plan);
  const auto steps = step_sink(ctx.emit, row, "sketch", files.progress().agent_ms);
  const auto frames = static_cast<std::uint64_t>(plan.storyboard.frames.size());
  steps({"Sketching the frames on this machine.", 0, frames});

  const auto toolchain = ctx.studio.toolchain();
  if (const auto* missing = std::get_if<std::string>(&toolchain)) {
    return Halt::AtGate{"sketch", *missing};
  }
  const auto kit = ctx.studio.kit();
  // Unlike a missing toolchain, a missing kit fails the take instead of leaving it at a gate.
  if (const auto* missing = std::get_if<std::string>(&kit)) return Halt::Failure{*missing};

  auto placed = place_for(ctx.state, row, "video.sketch");
  if (const auto* refused = std::get_if<std::string>(&placed)) {
    // A stop can also be why no place was given, so it is asked about first and wins over the
    // refusal's text.
    if (const auto kind = hold.stopped()) return Halt::Stopped{*kind};
    return Halt::AtGate{"sketch", *refused};
  }
  // Only borrowed: `placed` owns the place and holds it until the function returns, through the
  // whole sketch.
  auto& place = *std::get<std::unique_ptr<Place>>(placed);

  const frames::SketchInputs inputs{files.folder(),
                                    plan,
                                    made.changes,
                                    made.lesson,
                                    made.manifest,
                                    approval.words,
                                    std::get<tools::Toolchain>(toolchain),
                                    std::get<frames::Kit>(kit)};
  const script::CheckContext check{made.lesson, made.check, made.brief.bans, nullptr, row.tier};
  try {
    const auto board =
        frames::sketch(inputs, check, place.stop(), place.sink(),
                       [&](const std::string& message, std::uint64_t done, std::uint64_t total) {
                         steps({message, done, total});
                       });
    return Halt::AtGate{"sketch_board", board_detail(board)};
  } catch (const Failed& failed) {
    // The failure's own stop kind comes first, then the hold's. Quit ends the flow as stopped,
    // another kind waits at `sketch`, and no kind at all means a real failure.
    const auto kind = failed.stop ? failed.stop : hold.stopped();
    if (kind == agents::StopKind::Quit) return Halt::Stopped{agents::StopKind::Quit};
    if (kind) {
      return Halt::AtGate{"sketch",
                          "You stopped the sketch. The words stay approved; resume to sketch the "
                          "frames."};
    }
    return stage_failure(files, "The frames couldn't be sketched.", failed, "Resume to try again.");
  }
}

}  // namespace reva::video::flow
