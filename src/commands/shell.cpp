#include "commands/areas.hpp"
#include "shell/tray/panel.hpp"
#include "shell/tray/tray.hpp"
#include "shell/updater/updater.hpp"
#include "shell/windows.hpp"

namespace reva::commands {
namespace {

void show_desk(AppState& state) {
  tray::hide_panel(state);
  tray::show_window(state);
}

updater::UpdateStatus get_update_status(AppState& state) { return state.updates.status.copy(); }

}  // namespace

void add_shell(Table& table) {
  table.sync("mark_frontend_ready", shell::hand_over_from_splash);
  table.sync("show_desk", show_desk);
  table.sync("hide_tray_panel", tray::hide_panel);
  table.sync("size_tray_panel", tray::size_panel, {"height"});
  table.sync("quit_desk", tray::quit);

  table.sync("get_update_status", get_update_status);
  table.async("check_for_update", updater::check);
  table.async("install_update", updater::install);
}

}  // namespace reva::commands
