#pragma once

#include <compare>
#include <cstdint>
#include <vector>

/// Class wake-ups: the system starts the desk with "--triggered" at each class time of the day.
/// Whether anything is due on that day, the desk decides when it wakes.
namespace reva::scheduler {

struct ClassTime {
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;

  auto operator<=>(const ClassTime&) const = default;
};

using ClassTimes = std::vector<ClassTime>;

/// In order and without repeats. Refuses what is no time of day.
ClassTimes normalize_times(ClassTimes times);

/// After a change of the schedule: rewrites and reloads the wake-ups. No times remove them.
/// False where the system has no service manager of this user to wake the desk.
bool install_many(ClassTimes times);
/// At start-up: installs only when what is there differs. Problems are logged. False as above.
bool ensure_current_many(ClassTimes times);
/// Never fails.
void uninstall();
/// Removes the wake-ups of the earlier product.
void retire_legacy();

}  // namespace reva::scheduler
