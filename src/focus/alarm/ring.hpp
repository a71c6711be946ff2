#pragma once

#include <functional>
#include <stop_token>
#include <string_view>

#include "platform/sound.hpp"
#include "system/steady_clock.hpp"

namespace reva::alarm {

/// Sounds the alert in rounds until the stop, more often after two minutes. Every third round
/// names the class aloud, and every fifth calls `nag`, even on a machine that makes no sound.
void ring(const platform::Sound& sound, const SteadyClock& clock, std::string_view label,
          const std::function<void()>& nag, const std::stop_token& stop);

}  // namespace reva::alarm
