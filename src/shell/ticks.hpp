#pragma once

#include <vector>

#include "base/events.hpp"
#include "classroom/views/slots.hpp"
#include "shell/state.hpp"

/// The looks at today's appointments that no command asks for.
namespace reva::shell {

/// The study times whose class is due and not begun, said again at every look until begun.
inline constexpr Event<std::vector<classroom::ClassroomSlotView>> classroom_owed{"classroom:owed"};

/// Looks every 30 seconds. A desk that was woken for a class looks almost at once as well.
void start_ticks(AppState& state, bool triggered);

/// Shows the desk and announces the owed classes again. From any thread.
void on_second_launch(AppState& state);

}  // namespace reva::shell
