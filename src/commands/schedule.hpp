#pragma once

#include "shell/state.hpp"

namespace reva::commands {

/// Makes the system's wake-ups match the class times, after any change to those. It locks the
/// database itself. A debug day leaves the system alone.
void refresh_os_schedule(AppState& state);

}  // namespace reva::commands
