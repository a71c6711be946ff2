// A plan the learner changed at the script gate, voiced and kept; and the way back to the gate
// after a revision.

#include "base/error.hpp"
#include "base/log.hpp"
#include "video/brief/brief.hpp"
#include "video/flow/gate.hpp"
#include "video/flow/script_gate.hpp"
#include "video/flow/stages.hpp"
#include "video/voice/manifest.hpp"

namespace reva::video::flow {
namespace {

/// The take's own narrator, or the one the learner's choice gives now.
voice::Narrator narrator_of(Ctx& ctx, const take::Files& files, const take::TakeBrief& brief) {
  if (const auto manifest = voice::manifest(files.folder())) return manifest->narrator;
  const auto plan = brief::voice_plan(ctx.voice.status(), brief.voice);
  if (const auto* missing = std::get_if<brief::VoiceMissing>(&plan)) {
    throw Refusal(missing->next_step);
  }
  const auto& ready = std::get<brief::VoiceReady>(plan);
  return {.engine = ready.engine,
          .voice = ready.voice,
          .label = ready.label,
          .narrator = ready.narrator,
          .note = ready.note};
}

}  // namespace

std::optional<std::string> keep_learner_plan(Ctx& ctx, Gate& gate, const take::TakeBrief& brief,
                                             const lesson::CheckText& check,
                                             const script::Plan& plan) {
  const auto& take = gate.take();
  try {
    gate.claim("UPDATE lesson_video SET status='running'");
  } catch (const std::exception& refused) {
    return refused.what();
  }
  std::optional<std::string> failure;
  try {
    const auto narrator = narrator_of(ctx, take.files, brief);
    const auto earlier = earlier_takes(ctx.state, take.row);
    // The old voice stays until every line of the new plan is voiced, and the plan until then.
    voice::voice_script(ctx.voice, take.files.folder(), earlier, narrator, plan.script,
                        take.row.tier, ctx.stop);
    accept(take.files, plan, check);
  } catch (const std::exception& failed) {
    failure = failed.what();
  }
  try {
    gate.give_back(std::nullopt);
  } catch (const std::exception& failed) {
    log::error("video take {} could not return to its script: {}", take.row.id, failed.what());
  }
  return failure;
}

void back_to_script(Desk& desk, const take::Files& files, std::string_view id,
                    const std::string& detail) {
  auto progress = files.progress();
  progress.revising = false;
  files.write(".vellacord/progress.json", progress);
  desk.db.lock()->run(
      "UPDATE lesson_video SET status='awaiting',stage='script',stop_kind=NULL,stop_detail=?2,"
      "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') "
      "WHERE id=?1 AND status IN ('running','paused','failed','interrupted','cancelled')",
      id, detail);
}

}  // namespace reva::video::flow
