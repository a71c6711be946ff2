/*
 * Runs the voice stage of a take: it records the stage, settles who narrates, announces the work
 * and has the script voiced into the take's folder. An empty result lets the flow go on; a missing
 * voice or a failed voicing comes back as a halt at the "voice" gate, with a text for the learner.
 */
#include "video/brief/brief.hpp"
#include "video/flow/stages.hpp"
#include "video/voice/voicing.hpp"

namespace reva::video::flow {

namespace {

/// Who voices the take: the narrator a partly voiced take began with, else the voice the brief
/// chose as installed now. A text says why no one can.
std::variant<voice::Narrator, std::string> narrator(Ctx& ctx, const take::Files& files,
                                                    const take::TakeBrief& brief) {
  // The manifest outranks the brief, so a resumed take keeps the voice it began with even if the
  // brief's choice would now give another.
  if (auto manifest = voice::manifest(files.folder())) return std::move(manifest->narrator);
  const auto plan = brief::voice_plan(ctx.voice.status(), brief.voice);
  if (const auto* missing = std::get_if<brief::VoiceMissing>(&plan)) return missing->next_step;
  const auto& ready = std::get<brief::VoiceReady>(plan);
  return voice::Narrator{.engine = ready.engine,
                         .voice = ready.voice,
                         .label = ready.label,
                         .narrator = ready.narrator,
                         .note = ready.note};
}

}  // namespace

std::optional<Halt> voice_stage(Ctx& ctx, const Row& row, const take::Files& files,
                                const take::TakeBrief& brief, const script::Plan& plan) {
  set_stage(ctx, row.id, "voice");
  auto chosen = narrator(ctx, files, brief);
  if (auto* reason = std::get_if<std::string>(&chosen)) {
    return Halt::AtGate{"voice", std::move(*reason)};
  }
  // `who` refers into `chosen`, which must therefore live until the voicing ends.
  const auto& who = std::get<voice::Narrator>(chosen);
  const auto progress = files.progress();
  // An empty `Live` adds nothing, so the meter shows the spending and agent time recorded so far.
  ctx.emit(progress_event(row, "voice", Live{}.meter(row, progress.agent_ms),
                          "Voicing the script with " + who.label + " on this machine."));
  const auto earlier = earlier_takes(ctx.state, row);
  try {
    voice::voice_script(ctx.voice, files.folder(), earlier, who, plan.script, row.tier, ctx.stop);
  } catch (const std::exception& error) {
    // A failure here becomes a halt instead of reaching the caller, and `resumable` accepts every
    // take awaiting at "voice".
    return Halt::AtGate{"voice", std::string("The narration couldn't be voiced (") + error.what() +
                                     "). Resume to try again."};
  }
  return std::nullopt;
}

}  // namespace reva::video::flow
