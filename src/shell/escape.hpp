#pragma once

#include <string_view>

#include "focus/recovery/console.hpp"
#include "shell/state.hpp"

// The ways out of a focused session that the learner asks for. Window thread only.

namespace reva::shell {

/// Frees the desk if this is the escape phrase, and says whether it was.
bool escape_session(AppState& state, const std::string& phrase);

}  // namespace reva::shell

namespace reva::recovery {

/// Registers the shortcut. The desk runs on without it if the system refuses.
void install(AppState& state);

/// Shows the console above the kiosk's windows.
void open_console(AppState& state);
/// Hides it, which its close button cannot do while the kiosk is engaged.
void close_console(AppState& state);

/// Runs one line that was typed in the console.
Reply command(AppState& state, std::string_view line);

}  // namespace reva::recovery
