#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/files.hpp"

namespace reva::platform {

struct Size {
  int width = 0;
  int height = 0;
};

/// In logical pixels, from the top left of the desktop.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  int right() const { return x + width; }
  int bottom() const { return y + height; }
  bool contains(int at_x, int at_y) const {
    return at_x >= x && at_x < right() && at_y >= y && at_y < bottom();
  }
  bool operator==(const Rect&) const = default;
};

/// The labels by which the back end and the pages know the desk's windows.
namespace windows {

inline constexpr std::string_view main = "main";
inline constexpr std::string_view splash = "splashscreen";
inline constexpr std::string_view panel = "tray";
inline constexpr std::string_view recovery = "recovery";
/// Followed by the index of the display that it covers.
inline constexpr std::string_view cover_prefix = "blanker-";

}  // namespace windows

enum class WindowStyle {
  /// With a title bar, and resizable.
  Ordinary,
  /// Bare, centred, above other windows and left out of the task switcher.
  Splash,
  /// Like a menu: bare, transparent, above other windows and on every workspace.
  Panel,
  /// Bare, left out of the task switcher, and never given the keyboard.
  Cover,
};

struct WindowPlan {
  std::string label;
  /// A path inside the interface, such as "/tray".
  std::string path;
  std::string title;
  WindowStyle style = WindowStyle::Ordinary;
  Size size;
  std::optional<Size> min_size;
  /// In the middle of the primary display, rather than where the window manager would put it.
  bool centred = false;
  /// Where a file chooser that the page opens begins, asked each time it opens; where the system
  /// would have it when empty.
  std::function<fs::path()> chooser_folder;
  /// Once the window has stayed hidden this long, its page is let go whenever the page's address
  /// names a place (`#today`), and is made anew at that place when the window is next shown. Kept
  /// for as long as the window when empty.
  std::optional<std::chrono::milliseconds> page_kept_hidden;
};

/// A window that shows a page of the interface. Use it on the window thread only, and look it up
/// again each time rather than keeping it.
class Window {
 public:
  virtual const std::string& label() const = 0;
  virtual bool is_visible() const = 0;
  virtual bool has_focus() const = 0;
  virtual Size size() const = 0;

  virtual void show() = 0;
  virtual void hide() = 0;
  /// Unminimises and raises a visible window and gives it the keyboard, even from another program.
  virtual void focus() = 0;
  virtual void request_attention() = 0;
  /// Destroys the window; its label is free at once.
  virtual void close() = 0;

  virtual void place(Rect frame) = 0;
  virtual void resize(Size size) = 0;
  /// Above other programs' windows, and above a window of ours that fills a display.
  virtual void keep_above(bool above) = 0;
  /// Shows the window over all of a display, without a frame, above the system's own bars and on
  /// every workspace. With no display given, it is the one that the window is on.
  virtual void fill_display(std::optional<Rect> display) = 0;
  /// Makes it an ordinary window again.
  virtual void leave_display() = 0;

  void bring_forward() {
    show();
    focus();
  }

 protected:
  ~Window() = default;
};

}  // namespace reva::platform
