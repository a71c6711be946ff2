#pragma once

#include "shell/state.hpp"

/// The looks at today's appointments that no command asks for.
namespace reva::shell {

/// Looks every 30 seconds. A desk that was woken for a class looks almost at once as well.
void start_ticks(AppState& state, bool triggered);

/// Shows the desk and announces the owed classes again. From any thread.
void on_second_launch(AppState& state);

}  // namespace reva::shell
