#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/events.hpp"
#include "platform/window.hpp"

namespace reva::platform {

struct Display {
  Rect bounds;
  /// What the system's own bars leave free.
  Rect work_area;
  bool primary = false;
};

/// An entry with no text is a separator.
struct MenuEntry {
  std::string id;
  std::string text;
  bool enabled = true;
};

struct MenuBarItem {
  std::string tooltip;
  std::vector<MenuEntry> menu;
  /// A left click, with where the item is. The other button opens the menu.
  std::function<void(Rect item)> on_click;
  std::function<void(const std::string& id)> on_choice;
};

struct Shortcut {
  bool control = false;
  bool alt = false;
  bool shift = false;
  /// A capital letter.
  char key = 0;
};

/// What the learner or the system asks for. Nothing closes or quits unless a handler does it.
struct DesktopHandlers {
  std::function<void(Window&)> on_close_request;
  std::function<void(Window&)> on_focus_lost;
  /// The running program was opened again, from the Dock for example.
  std::function<void()> on_reopen;
  std::function<void()> on_quit_request;
};

enum class Exit { Quit, Restart };

/// The window system. Events emitted on it reach every window.
///
/// Emitting, `post` and `with_window` work from any thread. All else belongs to the window thread,
/// which is also where start-up, synchronous commands and every handler run.
class Desktop : public EventSink {
 public:
  /// Runs `work` on the window thread, after all that was posted before it. What it throws is
  /// logged. Work still waiting when the desk ends is dropped, so never wait for it.
  virtual void post(std::function<void()> work) = 0;
  /// Drops the work still waiting, and what it holds with it, on the caller's thread. The desk's
  /// state calls it as it ends, once its tasks are joined: nothing waiting outlives what it holds.
  virtual void drop_posted() = 0;
  /// Posts `work` for a window, which is skipped if no such window exists by then.
  void with_window(std::string_view label, std::function<void(Window&)> work);

  virtual void set_handlers(DesktopHandlers handlers) = 0;
  /// Ends the event loop.
  virtual void exit(Exit how) = 0;

  /// Makes a window, hidden at first.
  virtual Window& open(const WindowPlan& plan) = 0;
  virtual std::vector<Window*> windows() = 0;
  /// Null when there is none.
  Window* window(std::string_view label);
  virtual std::vector<Display> displays() = 0;

  /// Whether the keyboard is with one of the desk's windows rather than with another program.
  bool is_frontmost();
  /// While held, the system's keys for switching and closing programs do nothing, wherever a window
  /// of the desk has the focus. The desk's own shortcuts still work.
  virtual void hold_keyboard(bool held) = 0;
  /// Calls `on_press` once for each press, whichever program has the keyboard. Throws when the
  /// system refuses the combination.
  virtual void add_shortcut(Shortcut shortcut, std::function<void()> on_press) = 0;

  /// Throws when the notification cannot be shown.
  virtual void notify(const std::string& title, const std::string& body) = 0;
  /// Puts the desk's mark in the menu bar, or renews the one that is there.
  virtual void set_menu_bar_item(MenuBarItem item) = 0;
  /// Once the first pages are shown: the memory that holds the pages' files may go back to the
  /// system, which reads them again from the program when a later page asks for one.
  virtual void release_page_files() = 0;
};

}  // namespace reva::platform
