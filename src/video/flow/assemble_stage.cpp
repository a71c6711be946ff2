/*
 * Runs the two stages on this machine that follow an approved sketch: the assembly of a draft and
 * the final render. Both set the stage, check the tools, take a place for the job, and hand the
 * same kind of inputs to the `assemble` code with the place's stop and sink. Whatever comes back,
 * a result, a `Failed` or a refused place, is turned into a `Halt` that says where the take waits.
 * The assembly ends at the preview gate, and the final render starts from there.
 */
#include "base/log.hpp"
#include "portability/lesson_document.hpp"
#include "portability/names.hpp"
#include "video/assemble/assembly.hpp"
#include "video/assemble/finish.hpp"
#include "video/assemble/guards.hpp"
#include "video/failed.hpp"
#include "video/flow/final.hpp"
#include "video/flow/stages.hpp"
#include "video/flow/staging.hpp"

namespace reva::video::flow {

namespace {

constexpr std::string_view stopped_assembly =
    "You stopped the assembly. The sketch stays approved; resume to assemble the video.";
constexpr std::string_view stopped_render =
    "You stopped the final render. The draft is kept; render the final video when you're ready.";

assemble::Reporter reporter(const StepSink& steps) {
  // Captures the sink by copy, since the returned function may be called after the reference
  // passed in has ended.
  return [steps](const std::string& message, std::uint64_t done, std::uint64_t total) {
    steps({message, done, total});
  };
}

/// Where a stage that couldn't take its place leaves the take: `gate`, unless a stop came first.
Halt refused_place(jobs::FlowHold& hold, std::string_view gate, std::string_view stopped,
                   const std::string& refusal) {
  // A stop outranks the refusal, because the place may have been refused just because of it.
  // Quitting the desk halts the take as stopped; any other stop leaves it at the gate with the
  // learner's own sentence rather than the refusal.
  const auto kind = hold.stopped();
  if (kind == agents::StopKind::Quit) return Halt::Stopped{agents::StopKind::Quit};
  if (kind) return Halt::AtGate{std::string(gate), std::string(stopped)};
  return Halt::AtGate{std::string(gate), refusal};
}

}  // namespace

// Gives the tools and the kit together, or the first reason one of them is missing. The toolchain
// is asked first, so its reason wins when both are absent.
std::variant<StudioTools, std::string> studio_ready(const frames::Studio& studio) {
  auto toolchain = frames::take_tools(studio);
  if (auto* missing = std::get_if<std::string>(&toolchain)) return std::move(*missing);
  // A reference into `toolchain`; the tools are moved out only at the end, once the kit is known
  // to be there.
  auto& tools = std::get<tools::Toolchain>(toolchain);
  auto kit = studio.kit();
  if (auto* missing = std::get_if<std::string>(&kit)) return std::move(*missing);
  return StudioTools{std::move(tools), std::move(std::get<frames::Kit>(kit))};
}

assemble::Shelf shelf(Ctx& ctx, const Row& row) {
  // The fallback name, used when the lesson's document can't be built. A finished video is then
  // still filed, under its video id and without a class label, instead of failing over its name.
  std::string name = row.video_id;
  std::string class_name;
  try {
    // The database is locked for this statement alone, while the document is built.
    const auto document = lesson_export::document(*ctx.state.db.lock(), "study", row.session_id);
    name = document.file_stem;
    class_name = document.class_label;
  } catch (const std::exception& error) {
    log::warn("video {} is filed under its own id: {}", row.id, error.what());
  }
  // The tier becomes part of the name, so a recap and an explainer of one lesson don't share it: a
  // stem "cells" gives "cells.recap" or "cells.explainer".
  const auto* kind = row.tier == agents::VideoTier::Explainer ? ".explainer" : ".recap";
  return {ctx.studio.shelf(class_name), name + kind};
}

Halt assemble_stage(Ctx& ctx, jobs::FlowHold& hold, const Row& row, const take::Files& files,
                    const script::Plan& plan, const take::Approval& approval,
                    const frames::Changes& changes) {
  set_stage(ctx, row.id, "assemble");
  const auto made = making(ctx, row, files, plan);
  const auto steps = step_sink(ctx.emit, row, "assemble", files.progress().agent_ms);
  steps({"Assembling the video on this machine.", 0, 4});
  auto ready = studio_ready(ctx.studio);
  // Checked before a place is taken, so a desk without its tools doesn't occupy one. The take
  // waits at its own gate, where it can be resumed once they are installed.
  if (auto* missing = std::get_if<std::string>(&ready)) return Halt::AtGate{"assemble", *missing};
  const auto& tools = std::get<StudioTools>(ready);

  auto placed = place_for(ctx.state, row, "video.assemble");
  if (const auto* refused = std::get_if<std::string>(&placed)) {
    return refused_place(hold, "assemble", stopped_assembly, *refused);
  }
  // `placed` owns the place, so it is held until this function returns, through the whole assembly
  // and the handling of its failure.
  auto& place = *std::get<std::unique_ptr<Place>>(placed);
  const frames::SketchInputs inputs{files.folder(), plan,           changes,         made.lesson,
                                    made.manifest,  approval.words, tools.toolchain, tools.kit};
  try {
    assemble::assemble(inputs, place.stop(), place.sink(), reporter(steps));
    // Success is a gate too: the learner looks at the draft before anything is rendered for good.
    return Halt::AtGate{"preview", std::nullopt};
  } catch (const Failed& failed) {
    // The order matters. A quit is told apart first, since it halts the take without a sentence;
    // any other stop goes back to the gate; and what remains is a real failure, which
    // `stage_failure` settles.
    if (failed.stop == agents::StopKind::Quit) return Halt::Stopped{agents::StopKind::Quit};
    if (failed.stop) return Halt::AtGate{"assemble", std::string(stopped_assembly)};
    return stage_failure(files, "The video couldn't be assembled.", failed,
                         "Resume to try again, or start a new take.");
  }
}

// Unlike the assembly, every way out that isn't a quit or a finished video leads back to
// "preview". The draft exists by now, so a missing tool, a refused place, a stop or a failed
// render costs the learner only this render.
Halt final_stage(Ctx& ctx, jobs::FlowHold& hold, const Row& row, const take::Files& files,
                 const script::Plan& plan, const take::Approval& approval,
                 const frames::Changes& changes) {
  set_stage(ctx, row.id, "final");
  const auto made = making(ctx, row, files, plan);
  const auto steps = step_sink(ctx.emit, row, "final", files.progress().agent_ms);
  auto ready = studio_ready(ctx.studio);
  if (auto* missing = std::get_if<std::string>(&ready)) return Halt::AtGate{"preview", *missing};
  const auto& tools = std::get<StudioTools>(ready);
  // Worked out before the place is taken, so the place isn't held while the lesson's document is
  // read.
  const auto where = shelf(ctx, row);

  auto placed = place_for(ctx.state, row, "video.final");
  if (const auto* refused = std::get_if<std::string>(&placed)) {
    return refused_place(hold, "preview", stopped_render, *refused);
  }
  auto& place = *std::get<std::unique_ptr<Place>>(placed);
  const frames::SketchInputs inputs{files.folder(), plan,           changes,         made.lesson,
                                    made.manifest,  approval.words, tools.toolchain, tools.kit};
  try {
    const auto finished = assemble::finish(inputs, where, lesson_export::fresh_path, place.stop(),
                                           place.sink(), reporter(steps));
    // A failed copy to the lessons folder doesn't undo the render. The take is done either way,
    // and the error goes along as a note.
    if (!finished.export_error) return Halt::Done{std::nullopt};
    return Halt::Done{"The video is finished, but it couldn't be copied to your lessons folder (" +
                      *finished.export_error + "). It is kept with the desk."};
  } catch (const Failed& failed) {
    if (failed.stop == agents::StopKind::Quit) return Halt::Stopped{agents::StopKind::Quit};
    if (failed.stop) return Halt::AtGate{"preview", std::string(stopped_render)};
    // Goes to the gate rather than through `stage_failure`, so the learner can render again or
    // change a frame.
    return Halt::AtGate{"preview", "The final render didn't finish. " + closed(failed.what()) +
                                       " Render the final video again, or change a frame."};
  }
}

}  // namespace reva::video::flow
