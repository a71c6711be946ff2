#pragma once

#include "shell/state.hpp"

namespace reva::shell {

/// Brings `deepseek_key_stored` up to date, and tells the interface if it has changed. This waits
/// for the keyring, so it is never for the window thread.
void look_up_deepseek_key(AppState& state);

}  // namespace reva::shell
