/*
 * Passes the class times on to the service manager of this platform, launchd or systemd.
 * Installing and checking both normalize the times first, and an empty list removes the wake-ups
 * instead.
 */
#include "platform/scheduler.hpp"

#include <algorithm>

#include "base/error.hpp"
#include "base/log.hpp"
#include "platform/folders.hpp"
#include "platform/host.hpp"
#include "platform/wakeups.hpp"

namespace reva::scheduler {
namespace {

const platform::Wakeups& wakeups() {
  return platform::is_macos ? platform::launchd() : platform::systemd();
}

}  // namespace

ClassTimes normalize_times(ClassTimes times) {
  for (const auto [hour, minute] : times) {
    if (hour > 23 || minute > 59) throw Refusal("schedule time is outside 00:00–23:59");
  }
  // Repeats must be neighbours for `unique` to find them: 14:00, 08:30, 14:00 becomes 08:30,
  // 14:00.
  std::ranges::sort(times);
  times.erase(std::ranges::unique(times).begin(), times.end());
  return times;
}

bool install_many(ClassTimes times) {
  if (times.empty()) {
    uninstall();
    return true;
  }
  return wakeups().install(platform::program_path(), normalize_times(std::move(times)));
}

bool ensure_current_many(ClassTimes times) {
  if (times.empty()) {
    uninstall();
    return true;
  }
  bool wakes = true;
  // Normalizing happens inside the guard, so a refused time is logged rather than thrown, and the
  // answer then stays true.
  log::on_failure(log::Level::Warn, "invalid scheduler interval set", [&] {
    wakes = wakeups().ensure_current(platform::program_path(), normalize_times(std::move(times)));
  });
  return wakes;
}

void uninstall() { wakeups().remove(); }
void retire_legacy() { wakeups().retire_legacy(); }

}  // namespace reva::scheduler
