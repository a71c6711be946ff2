#pragma once

#include "shell/notices.hpp"
#include "shell/state.hpp"

namespace reva::commands::custom {

/// "classroom:state" with {"refresh": true}, so that the interface reads the desk again.
inline void tell(AppState& state) { shell::announce_refresh(state); }

/// The class under `id` as a builder job knows it: an own class with when it was made, a class of
/// the catalogue as it is. A class that is not on the desk is refused in words.
class_builder::JobClass job_class(Connection& db, std::string_view id);

}  // namespace reva::commands::custom
