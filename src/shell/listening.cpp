#include "shell/listening.hpp"

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"

namespace reva::shell {

audio::Desk narration_desk(AppState& state) {
  return {state.db, state.generator, state.data_dir, state.feed, state.events};
}

void narrate(AppState& state, std::string session_id, bool requested) {
  state.tasks.start("narration", [&state, session_id = std::move(session_id),
                                  requested](const std::stop_token& stop) {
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
