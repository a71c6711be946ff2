#pragma once

#include "base/events.hpp"
#include "shell/state.hpp"

/// "classroom:state" tells the interface to read the desk again. Release the database first.
namespace reva::shell {

/// Carries whichever record changed; the interface only reads the desk again.
inline constexpr Event<json::Raw> classroom_state{"classroom:state"};

/// Has the menu-bar item read the desk again, as the pages do on "classroom:state".
void follow_in_menu_bar(AppState& state);

/// Sends the record that has changed and gives it back, as the command's reply.
template <class Record>
Record announce(AppState& state, Record changed) {
  state.events.emit(classroom_state, json::Raw{json::write(changed)});
  follow_in_menu_bar(state);
  return changed;
}

/// For a change that has no record of its own.
inline void announce_refresh(AppState& state) { announce(state, Json{{"refresh", true}}); }

}  // namespace reva::shell
