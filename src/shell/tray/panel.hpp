#pragma once

#include <vector>

#include "base/events.hpp"
#include "platform/desktop.hpp"
#include "shell/state.hpp"

/// The panel that drops from the menu-bar item. All of this belongs to the window thread.
namespace reva::tray {

/// The panel is about to show: it reads the desk again.
inline constexpr Event<void> tray_refresh{"tray:refresh"};
/// The panel is about to hide: it plays its leave transition.
inline constexpr Event<void> tray_leave{"tray:leave"};

/// Centred on the item and inside the work area: below an item at the top, above one at the bottom.
platform::Rect panel_frame(platform::Rect item, int height,
                           const std::vector<platform::Display>& displays);

void toggle_panel(AppState& state, platform::Rect item);
/// Lets the page play its leave transition first.
void hide_panel(AppState& state);
void size_panel(AppState& state, double height);

}  // namespace reva::tray
