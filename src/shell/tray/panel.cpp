/*
 * Opens the tray panel, places it beside the menu-bar item and hides it once its leave transition
 * has played. The window is looked up by its label and opened only when there is none. The item's
 * position, the height and the leaving flag are kept in the shared panel state, where clearing the
 * flag calls off a hide that is still pending.
 */
#include "shell/tray/panel.hpp"

#include <algorithm>
#include <cmath>

#include "base/product.hpp"

namespace reva::tray {
namespace {

using platform::Rect;
using platform::Window;
namespace windows = platform::windows;

constexpr int width = 380;
constexpr double min_height = 160;
constexpr double max_height = 900;
constexpr int edge_margin = 8;
constexpr int item_gap = 4;
constexpr std::chrono::milliseconds leave_transition{170};

// Picks the display that holds the item's centre, or else the first, so the list must not be
// empty.
Rect work_area_around(Rect item, const std::vector<platform::Display>& displays) {
  const auto found = std::ranges::find_if(displays, [&](const auto& display) {
    return display.bounds.contains(item.x + item.width / 2, item.y + item.height / 2);
  });
  return (found == displays.end() ? displays.at(0) : *found).work_area;
}

Window& open_panel(AppState& state) {
  if (Window* panel = state.desktop.window(windows::panel)) return *panel;
  return state.desktop.open({.label = std::string{windows::panel},
                             .path = "/tray",
                             .title = std::string{product::name},
                             .style = platform::WindowStyle::Panel,
                             .size{width, state.panel.height}});
}

void place_at_item(AppState& state, Window& panel) {
  panel.place(panel_frame(state.panel.item, state.panel.height, state.desktop.displays()));
}

}  // namespace

Rect panel_frame(Rect item, int height, const std::vector<platform::Display>& displays) {
  const Rect area = work_area_around(item, displays);
  const int centred = item.x + item.width / 2 - width / 2;
  // The left margin is applied last and wins when the area is too narrow. In an area from 0 to
  // 1440, an item at 1400 that is 30 wide centres the panel at 1225, which is pulled back to 1052.
  const int x =
      std::max(std::min(centred, area.right() - width - edge_margin), area.x + edge_margin);

  const bool drops_down = item.y < area.y + area.height / 2;
  const int top = (drops_down ? std::max(item.bottom(), area.y) : area.y) + item_gap;
  const int bottom = (drops_down ? area.bottom() : std::min(item.y, area.bottom())) - item_gap;
  height = std::min(height, bottom - top);
  return {x, drops_down ? top : bottom - height, width, height};
}

void toggle_panel(AppState& state, Rect item) {
  Window& panel = open_panel(state);
  if (panel.is_visible()) return hide_panel(state);
  state.panel.leaving = false;
  state.panel.item = item;
  state.events.emit(tray_refresh);
  place_at_item(state, panel);
  panel.bring_forward();
}

void hide_panel(AppState& state) {
  const Window* panel = state.desktop.window(windows::panel);
  // The flag is set last and only for a visible panel, so a second call during the transition
  // starts no second task.
  if (panel == nullptr || !panel->is_visible() || std::exchange(state.panel.leaving, true)) return;
  state.events.emit(tray_leave);
  state.tasks.start("hide the panel", [&state](const std::stop_token& stop) {
    sleep_for(stop, leave_transition);
    state.desktop.with_window(windows::panel, [&state](Window& leaving) {
      if (std::exchange(state.panel.leaving, false)) leaving.hide();
    });
  });
}

void size_panel(AppState& state, double height) {
  state.panel.height = static_cast<int>(std::ceil(std::clamp(height, min_height, max_height)));
  Window* panel = state.desktop.window(windows::panel);
  if (panel == nullptr) return;
  // A shown panel is placed again because one that sits above its item must move its top as it
  // grows. A hidden one is placed by the next toggle.
  panel->is_visible() ? place_at_item(state, *panel) : panel->resize({width, state.panel.height});
}

}  // namespace reva::tray
