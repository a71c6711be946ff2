#pragma once

#include "shell/notices.hpp"
#include "shell/state.hpp"

namespace reva::commands::custom {

/// "classroom:state" with {"refresh": true}, so that the interface reads the desk again.
inline void tell(AppState& state) { shell::announce_refresh(state); }

}  // namespace reva::commands::custom
