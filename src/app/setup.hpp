#pragma once

#include <memory>
#include <span>

#include "platform/clock.hpp"
#include "platform/desktop.hpp"
#include "shell/state.hpp"

namespace reva::app {

struct Flags {
  /// Started by the wake-up at a class time.
  bool triggered = false;
  /// Debug study mode: no wake-ups, no kiosk.
  bool debug_day = false;

  static Flags from(std::span<char* const> arguments);
};

/// Makes the desk's data folder for its owner alone from the start: it holds the escape phrase and
/// all study data. One that an earlier build left wider is narrowed, and the log says so.
void make_data_folder(const fs::path& data_dir);

/// Brings the desk up, in order. What it throws ends the program.
std::unique_ptr<AppState> setup(Flags flags, platform::Desktop& desktop,
                                updater::Source updates = {},
                                const SteadyClock& clock = platform::clock());

}  // namespace reva::app
