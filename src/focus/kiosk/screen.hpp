#pragma once

#include "platform/desktop.hpp"

/// What the kiosk does to the desk's windows. Window thread only.
namespace reva::kiosk {

/// Fills the primary display with the main window, and every other display with a cover.
void take_screen(platform::Desktop& desktop, platform::Window& main);
/// Brings the main window back if another program has come forward.
void pull_back(platform::Desktop& desktop);
/// Frees the keyboard too. The covers are destroyed, so that the next ones fit the displays of
/// then.
void give_screen_back(platform::Desktop& desktop);

}  // namespace reva::kiosk
