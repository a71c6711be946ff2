/*
 * Puts the window, tray and updater operations on the command table. Shell functions whose
 * parameters already fit are registered directly, and small wrappers serve where a command needs
 * several steps or a value out of the state.
 */
#include "commands/areas.hpp"
#include "shell/tray/panel.hpp"
#include "shell/tray/tray.hpp"
#include "shell/updater/updater.hpp"
#include "shell/windows.hpp"

namespace reva::commands {
namespace {

void mark_frontend_ready(AppState& state) {
  shell::hand_over_from_splash(state);
  state.focus.restore(time::now());
}

void start_from_tray(AppState& state, const std::string& occurrence_id) {
  tray::start_from_outside(state, state.alarm.current(), occurrence_id);
}

/// With a destination ("settings"), the main window opens that screen.
void show_desk(AppState& state, const std::optional<std::string>& destination) {
  // The panel goes first, then the window is shown, and the destination is sent last. Without a
  // destination no event is sent.
  tray::hide_panel(state);
  tray::show_window(state);
  if (destination) state.events.emit(tray::tray_open, *destination);
}

// Replies with a copy, because checks and installs run as background tasks while this answers on
// the window thread.
updater::UpdateStatus get_update_status(AppState& state) { return state.updates.status.copy(); }

}  // namespace

void add_shell(Table& table) {
  table.sync("mark_frontend_ready", mark_frontend_ready);
  table.sync("show_desk", show_desk, {"destination"});
  table.sync("hide_tray_panel", tray::hide_panel);
  table.sync("size_tray_panel", tray::size_panel, {"height"});
  table.sync("start_from_tray", start_from_tray, {"occurrenceId"});
  table.sync("quit_desk", tray::quit);

  table.sync("get_update_status", get_update_status);
  table.async("check_for_update", updater::check);
  table.async("install_update", updater::install);
}

}  // namespace reva::commands
