/*
 * Arranges the windows for the kiosk: `take_screen` spreads the lesson and the covers over the
 * displays, `pull_back` keeps the lesson in front while the lock lasts, and `give_screen_back`
 * undoes both. Covers are known only by their label, a prefix and the display's index, which is
 * how they are found again to be closed.
 */
#include "focus/kiosk/screen.hpp"

#include "base/lists.hpp"
#include "base/log.hpp"
#include "base/product.hpp"

namespace reva::kiosk {
namespace {

using platform::Display;
using platform::Rect;
using platform::Window;
namespace windows = platform::windows;

void cover(platform::Desktop& desktop, std::size_t index, Rect display) {
  const auto label = fmt::format("{}{}", windows::cover_prefix, index);
  // A cover left from an earlier call is kept, not opened twice.
  if (desktop.window(label) != nullptr) return;
  log::on_failure(log::Level::Warn, fmt::format("blanker {} failed", label), [&] {
    desktop
        .open({.label = label,
               .path = "/blanker",
               .title = std::string{product::name},
               .style = platform::WindowStyle::Cover,
               .size{display.width, display.height}})
        .fill_display(display);
  });
}

}  // namespace

void take_screen(platform::Desktop& desktop, Window& main) {
  const auto displays = desktop.displays();
  const Display* primary = lists::find(displays, true, &Display::primary);
  main.fill_display(primary ? std::optional{primary->bounds} : std::nullopt);
  for (std::size_t index = 0; index < displays.size(); ++index) {
    // A display that mirrors the primary one has its origin, and a cover there would hide the
    // lesson.
    const Rect& bounds = displays[index].bounds;
    // True of the primary display itself as well. With the primary at 0,0, a mirror at 0,0 stays
    // bare and a display at 1920,0 is covered.
    const bool shows_lesson =
        primary && bounds.x == primary->bounds.x && bounds.y == primary->bounds.y;
    if (!shows_lesson) cover(desktop, index, bounds);
  }
  // Comes last, because a cover opened afterwards could take the focus from the lesson.
  main.focus();
}

void pull_back(platform::Desktop& desktop) {
  Window* main = desktop.window(windows::main);
  const Window* console = desktop.window(windows::recovery);
  // The recovery console keeps its place while it has the focus, or the learner could not type the
  // way out.
  if (main == nullptr || (console != nullptr && console->has_focus())) return;
  if (desktop.is_frontmost() && main->is_visible()) return;
  main->keep_above(true);
  main->bring_forward();
}

void give_screen_back(platform::Desktop& desktop) {
  desktop.hold_keyboard(false);
  for (Window* window : desktop.windows()) {
    if (window->label() == windows::main) window->leave_display();
    if (window->label().starts_with(windows::cover_prefix)) window->close();
  }
}

}  // namespace reva::kiosk
