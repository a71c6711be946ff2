#pragma once

#include "system/steady_clock.hpp"

namespace reva::platform {

/// The desk's steady clock. It goes on while the machine sleeps, so that the hours of a closed
/// lid count towards a limit such as the lock's three hours, and setting the machine's clock
/// does not move it.
const SteadyClock& clock();

}  // namespace reva::platform
