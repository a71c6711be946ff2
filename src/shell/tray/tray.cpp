#include "shell/tray/tray.hpp"

#include "base/error.hpp"
#include "shell/windows.hpp"

namespace reva::tray {

void show_window(AppState& state) {
  state.desktop.with_window(platform::windows::main, &platform::Window::bring_forward);
}

void quit(AppState& state) {
  if (state.alarm_ringing) throw Refusal("The study alarm is ringing. Start the lesson first.");
  if (state.kiosk_engaged) {
    throw Refusal("A focused session holds the desk. Finish or break the glass first.");
  }
  shell::request_exit(state, platform::Exit::Quit);
}

}  // namespace reva::tray
