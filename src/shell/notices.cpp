/*
 * Refreshes the tray item from the alarm's current state.
 */
#include "shell/notices.hpp"

#include "shell/tray/tray.hpp"

namespace reva::shell {

void follow_in_menu_bar(AppState& state) { tray::refresh(state, state.alarm.current()); }

}  // namespace reva::shell
