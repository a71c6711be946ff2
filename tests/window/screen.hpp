#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/window.hpp"
#include "support/bus.hpp"

namespace reva::test {

/// Runs one of the machine's programs to its end and returns its output.
std::string run_tool(const std::string& program, std::vector<std::string> args);

/// A private X display with a window manager, and a tray in its bottom right corner.
class Screen {
 public:
  static constexpr platform::Rect bounds{0, 0, 1440, 900};
  static constexpr platform::Rect tray{1408, 868, 32, 32};

  /// Its parts, when it is made of two displays. The left one is the primary one.
  static constexpr platform::Rect left{0, 0, 1140, 900};
  static constexpr platform::Rect right{1140, 0, 300, 900};
  enum class Displays { One, Two };

  /// Programs started afterwards open their windows on it.
  explicit Screen(Displays displays = Displays::One);
  ~Screen();

  /// The labels of the desk's windows that are on the screen, from the bottom one to the top one.
  std::vector<std::string> shown() const;
  /// Whether exactly these windows come to be on the screen, in any order.
  bool comes_to_show(std::vector<std::string> labels) const;
  /// The label of the window that has the focus; empty for another program's.
  std::string focused() const;

  /// These throw when the window is not on the screen.
  std::string id(std::string_view label) const;
  platform::Rect frame(std::string_view label) const;
  /// As `xprop` prints it, for example "_NET_WM_STATE".
  std::string property(std::string_view label, const std::string& name) const;
  /// Asks as the title bar's button does.
  void close(std::string_view label) const;

  void click(int x, int y, int button = 1) const;
  /// Waits for an item to appear in the tray first.
  void click_tray(int button = 1) const;
  bool menu_is_open() const;
  /// In the notation of `xdotool key`, such as "ctrl+alt+shift+u".
  void press(const std::string& keys) const;

 private:
  Service server_;
  std::optional<Service> manager_;
  std::optional<Service> tray_;
};

}  // namespace reva::test
