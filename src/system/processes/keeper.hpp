#pragma once

#include <functional>

/// The one thread that starts the desk's programs. A child's parent-death signal follows the thread
/// that started it, not the process, so every child is started from this thread, which lasts as
/// long as the desk does.
namespace reva::process::keeper {

/// Runs `job` on the keeper's thread and waits for it; what it throws is thrown here.
void run(const std::function<void()>& job);

/// Runs `job` on the keeper's thread once the jobs before it have run, and does not wait for it.
/// What it throws is lost, so it throws nothing.
void post(std::function<void()> job);

/// Runs `on_ready` on the keeper's thread, once, when `descriptor` can next be read. A later call
/// for the same descriptor replaces it.
void watch(int descriptor, std::function<void()> on_ready);

}  // namespace reva::process::keeper
