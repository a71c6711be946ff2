#pragma once

#include <functional>

#include "platform/desktop.hpp"
#include "shell/state.hpp"

/// The life of the desk's windows: no window ends the desk by closing, and a held desk stays put.
namespace reva::shell {

/// Shows the splash, and loads the main window out of sight. Its file choosers begin in the
/// folder that `chooser_folder` gives.
void open_first_windows(platform::Desktop& desktop, std::function<fs::path()> chooser_folder);
void handle_window_events(AppState& state);

/// Trades the splash for the main window and raises `frontend_ready`. Window thread only.
void hand_over_from_splash(AppState& state);

/// Ends or restarts the desk, unless the kiosk holds it. From any thread.
void request_exit(AppState& state, platform::Exit how);

}  // namespace reva::shell
