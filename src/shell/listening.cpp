#include "shell/listening.hpp"

#include <memory>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"

namespace reva::shell {

audio::Desk narration_desk(AppState& state) {
  return {state.db, state.generator, state.data_dir, state.feed, state.events};
}

void narrate(AppState& state, std::string session_id, bool requested) {
  // Under way from the moment it is asked for, so that a restore that comes before its task has
  // started finds it.
  std::shared_ptr<WorkUnderWay::Held> narrating;
  try {
    narrating = std::make_shared<WorkUnderWay::Held>(
        state.tutor_work.begin({.what = "A lesson's narration is being made"}));
  } catch (const Refusal& refused) {
    if (requested) throw;
    log::warn("audio for {}: {}", text::quoted(session_id), refused.what());
    return;
  }
  state.tasks.start("narration", [&state, session_id = std::move(session_id), requested,
                                  narrating](const std::stop_token& stop) {
    try {
      audio::prepare_for_session(narration_desk(state), session_id, requested, stop);
    } catch (const Stopped&) {
      // Quitting; the next start finds the record cut off and says so.
    } catch (const std::exception& failure) {
      log::warn("audio for {}: {}", text::quoted(session_id), failure.what());
    }
  });
}

}  // namespace reva::shell
