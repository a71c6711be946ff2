#pragma once

#include <functional>

/// The one thread that starts the desk's programs. A child's parent-death signal follows the thread
/// that started it, not the process, so every child is started from this thread, which lasts as
/// long as the desk does.
namespace reva::process::keeper {

/// Runs `job` on the keeper's thread and waits for it; what it throws is thrown here.
void run(const std::function<void()>& job);

/// From now on, `on_ready` runs on the keeper's thread whenever `descriptor` can be read. A later
/// call replaces both.
void watch(int descriptor, std::function<void()> on_ready);

}  // namespace reva::process::keeper
