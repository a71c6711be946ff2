/*
 * Runs a private X server with a window manager and a tray, and observes and drives it through
 * command-line tools whose printed text is parsed. The server comes first, since the display
 * number it prints goes into the environment that the later programs inherit. Windows are found by
 * label: the id is looked up in the window list, then handed to the tool that acts on it.
 */
#include "window/screen.hpp"

#include "base/error.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "support/sandbox.hpp"
#include "system/processes/process.hpp"

namespace reva::test {
namespace {

constexpr std::chrono::seconds patience{60};

constexpr auto server_without_hardware = R"(
Section "Device"
  Identifier "card"
  Driver "dummy"
  VideoRam 16384
EndSection
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
EndSection
)";

void await(std::string_view what, const std::function<bool()>& condition) {
  if (!eventually(condition, patience)) throw Refusal("{} did not appear", what);
}

std::vector<std::string> windows_in(const std::string& root_property) {
  // xprop prints a list such as "# 0x1400003, 0x1600007". With the commas gone, the words that
  // begin with 0x are the ids, in the property's order; a property that is not set gives none.
  const auto line = text::replace_all(run_tool("xprop", {"-root", root_property}), ",", "");
  const auto ids =
      lists::filter(text::words(line), [](auto word) { return word.starts_with("0x"); });
  return {ids.begin(), ids.end()};
}

/// The desk gives each window its label as its role.
std::string label_of(const std::string& id) {
  const auto line = run_tool("xprop", {"-id", id, "WM_WINDOW_ROLE"});
  const auto pieces = text::split(line, "\"");
  // A line like WM_WINDOW_ROLE(STRING) = "main" splits at its quotes into three pieces, with the
  // label in the middle. A window without a role has no quotes and gives an empty label.
  return pieces.size() == 3 ? std::string{pieces[1]} : "";
}

int number_after(std::string_view report, std::string_view name) {
  return text::parse<int>(text::words(text::split_once(report, name).value().second).at(0)).value();
}

process::Command x_server(Screen::Displays displays) {
  auto server = fmt::format("Xvfb -screen 0 {}x{}x24", Screen::bounds.width, Screen::bounds.height);
  if (displays == Screen::Displays::Two) {
    // Xvfb has one output, and GTK counts only displays that have an output of their own.
    files::write_whole(sandbox() / "xorg.conf", server_without_hardware);
    server = "/usr/lib/xorg/Xorg -config xorg.conf -logfile xorg.log";
  }
  // The server picks a free display number and prints it on its standard output. Without -noreset
  // it would start afresh whenever its last client left, as each short-lived tool does, and lose
  // the modes set by xrandr.
  const auto line =
      fmt::format("PATH=/usr/bin exec {} -displayfd 1 -noreset -nolisten tcp 2>/dev/null", server);
  return {"sh", {"-c", line}, sandbox()};
}

void switch_on(const std::string& output, platform::Rect area) {
  const auto mode = output + "-mode";
  run_tool("xrandr", {"--newmode", mode, "0", std::to_string(area.width), "0", "0", "0",
                      std::to_string(area.height), "0", "0", "0"});
  run_tool("xrandr", {"--addmode", output, mode});
  run_tool("xrandr",
           {"--output", output, "--mode", mode, "--pos", fmt::format("{}x{}", area.x, area.y)});
  // The output counts as connected only once the server has looked at it again.
  run_tool("xrandr", {"--query"});
}

}  // namespace

std::string run_tool(const std::string& program, std::vector<std::string> args) {
  if (!files::exists(sandbox() / "bin" / program)) allow_program(program);
  return process::run({program, std::move(args)}, {.limit = patience}).output;
}

Screen::Screen(Displays displays) : server_(x_server(displays)) {
  set_env("DISPLAY", ":" + server_.first_line());
  set_env("NO_AT_BRIDGE", "1");
  set_env("GSETTINGS_BACKEND", "memory");
  if (displays == Displays::Two) {
    switch_on("DUMMY0", left);
    switch_on("DUMMY1", right);
  }

  const auto ready = sandbox() / "manager-ready";
  // Openbox runs the startup command once it is up, so the file marks that windows can be managed.
  manager_.emplace(process::Command{"openbox", {"--startup", "touch " + ready.string()}});
  await("the window manager", [&] { return files::exists(ready); });

  const auto side = std::to_string(tray.height);
  tray_.emplace(process::Command{"trayer",
                                 {"--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                                  "--width", side, "--height", side, "--SetPartialStrut", "true"}});
  // Nothing else has opened a window here yet, so the first one listed is the tray.
  await("the tray", [] { return !windows_in("_NET_CLIENT_LIST").empty(); });
}

Screen::~Screen() {
  // Asked politely, the server gives its display number back.
  server_.child().signal_group(SIGTERM);
  // Waited for here, before the members are destroyed, so that the server can finish its own
  // clean-up.
  server_.child().wait_for(patience);
}

std::vector<std::string> Screen::shown() const {
  auto labels = lists::map(windows_in("_NET_CLIENT_LIST_STACKING"), label_of);
  std::erase(labels, "");
  return labels;
}

bool Screen::comes_to_show(std::vector<std::string> labels) const {
  // Counts matter as well as names: two windows labelled main do not match a list with one.
  return eventually([&] { return std::ranges::is_permutation(shown(), labels); }, patience);
}

std::string Screen::focused() const {
  const auto active = windows_in("_NET_ACTIVE_WINDOW");
  // The property reads 0x0 when no window is active.
  return active.empty() || active[0] == "0x0" ? "" : label_of(active[0]);
}

std::string Screen::id(std::string_view label) const {
  const auto ids = windows_in("_NET_CLIENT_LIST");
  if (const auto* found = lists::find(ids, label, label_of)) return *found;
  throw Refusal("the window {} is not on the screen", label);
}

platform::Rect Screen::frame(std::string_view label) const {
  // Without the -frame option xwininfo measures the window itself, not the window manager's
  // border, so callers can add a point in the page to this corner.
  const auto report = run_tool("xwininfo", {"-id", id(label)});
  return {number_after(report, "Absolute upper-left X:"),
          number_after(report, "Absolute upper-left Y:"), number_after(report, "Width:"),
          number_after(report, "Height:")};
}

std::string Screen::property(std::string_view label, const std::string& name) const {
  return run_tool("xprop", {"-id", id(label), name});
}

// The window is asked, not forced, so it may still be open on return.
void Screen::close(std::string_view label) const { run_tool("wmctrl", {"-i", "-c", id(label)}); }

void Screen::click(int x, int y, int button) const {
  run_tool("xdotool",
           {"mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)});
}

void Screen::click_tray(int button) const {
  await("an item in the tray", [] {
    return run_tool("xwininfo", {"-name", "panel", "-tree"}).contains("\"vellacord-desk\"");
  });
  click(tray.x + tray.width / 2, tray.y + tray.height / 2, button);
}

bool Screen::menu_is_open() const {
  // Menus are not in the window manager's client list, so the search goes over the program's
  // visible windows.
  const auto ids =
      run_tool("xdotool", {"search", "--onlyvisible", "--classname", "vellacord-desk"});
  return std::ranges::any_of(text::words(ids), [](std::string_view id) {
    return run_tool("xprop", {"-id", std::string{id}, "_NET_WM_WINDOW_TYPE"}).contains("MENU");
  });
}

void Screen::press(const std::string& keys) const { run_tool("xdotool", {"key", keys}); }

}  // namespace reva::test
