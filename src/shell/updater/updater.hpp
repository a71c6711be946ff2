#pragma once

#include <stop_token>

#include "shell/state.hpp"
#include "shell/updater/status.hpp"

namespace reva::updater {

/// Checks soon after the start and then every six hours, until stopped.
void watch(AppState& state, const std::stop_token& stop);
/// A failure is recorded in the status. Each newly found version is announced once.
UpdateStatus check(AppState& state, const std::stop_token& stop);
/// Downloads, verifies and installs the newer version, and restarts the desk.
void install(AppState& state, const std::stop_token& stop);

}  // namespace reva::updater
