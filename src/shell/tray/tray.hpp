#pragma once

#include "shell/state.hpp"

/// The desk's item in the menu bar, and what its menu does.
namespace reva::tray {

/// Shows, unminimises and focuses the main window. From any thread.
void show_window(AppState& state);

/// Starts to quit, and refuses while the alarm rings or the kiosk is engaged.
void quit(AppState& state);

}  // namespace reva::tray
