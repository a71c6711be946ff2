#pragma once

#include <string>

#include "audio/narration.hpp"
#include "shell/state.hpp"

namespace reva::shell {

/// What narration uses of the desk's state.
audio::Desk narration_desk(AppState& state);

/// Writes and voices a session's dialogue on a task of its own, which quitting stops. What fails
/// is logged, as the listening record tells the learner.
void narrate(AppState& state, std::string session_id, audio::Asked asked);

/// At start-up, makes again each narration that the end of the last run cut off.
void narrate_cut_off(AppState& state);

}  // namespace reva::shell
