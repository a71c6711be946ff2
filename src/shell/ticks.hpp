#pragma once

#include "shell/state.hpp"

/// The desk's looks at today's appointments that no command asked for.
namespace reva::shell {

/// Shows the desk and announces the owed classes again. From any thread.
void on_second_launch(AppState& state);

}  // namespace reva::shell
