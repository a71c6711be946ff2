#include "commands/areas.hpp"
#include "shell/tray/panel.hpp"
#include "shell/tray/tray.hpp"
#include "shell/windows.hpp"

namespace reva::commands {
namespace {

void show_desk(AppState& state) {
  tray::hide_panel(state);
  tray::show_window(state);
}

}  // namespace

void add_shell(Table& table) {
  table.sync("mark_frontend_ready", shell::hand_over_from_splash);
  table.sync("show_desk", show_desk);
  table.sync("hide_tray_panel", tray::hide_panel);
  table.sync("size_tray_panel", tray::size_panel, {"height"});
  table.sync("quit_desk", tray::quit);
}

}  // namespace reva::commands
