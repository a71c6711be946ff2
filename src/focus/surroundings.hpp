#pragma once

#include "platform/desktop.hpp"
#include "platform/sound.hpp"
#include "system/steady_clock.hpp"
#include "system/tasks.hpp"

namespace reva::focus {

/// What the kiosk and the alarm use of the running desk.
struct Surroundings {
  platform::Desktop& desktop;
  Tasks& tasks;
  const SteadyClock& clock;
  const platform::Sound& sound;
  bool debug_day = false;
};

}  // namespace reva::focus
