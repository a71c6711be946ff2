#pragma once

#include "platform/window.hpp"

namespace reva::tray {

/// What is remembered of the menu-bar panel. Window thread only.
struct PanelState {
  /// As the page last measured itself.
  int height = 600;
  /// Where the menu-bar item was at the last click.
  platform::Rect item;
  /// From the moment the page is told to leave until the window is hidden or shown anew.
  bool leaving = false;
};

}  // namespace reva::tray
