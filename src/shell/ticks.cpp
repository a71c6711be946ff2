#include "shell/ticks.hpp"

namespace reva::shell {

void on_second_launch(AppState& state) {
  const auto label = state.frontend_ready ? platform::windows::main : platform::windows::splash;
  state.desktop.with_window(label, &platform::Window::bring_forward);
}

}  // namespace reva::shell
