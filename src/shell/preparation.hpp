#pragma once

#include <stop_token>

#include "domain/sessions/session.hpp"
#include "shell/state.hpp"

namespace reva::shell {

/// Writes a planned session's lesson, with the execution log open under the session's id. The
/// caller holds the preparation gate, and not the database.
void prepare_lesson(AppState& state, const domain::sessions::Session& session,
                    const std::stop_token& stop);

}  // namespace reva::shell

namespace reva::readiness {

/// Starts preparing the first appointment that wants its lesson, unless one is being prepared
/// ahead already. It is quick and never fails. Call it with the database unlocked.
void tick(AppState& state);

}  // namespace reva::readiness
