#include "platform/clock.hpp"

#include <ctime>

namespace reva::platform {
namespace {

// The standard steady clock stops while the machine sleeps. On Linux the boot-time clock does
// not, and on macOS the monotonic clock does not. Both are there on every system the desk runs on.
#ifdef __APPLE__
constexpr clockid_t counting_sleep = CLOCK_MONOTONIC;
#else
constexpr clockid_t counting_sleep = CLOCK_BOOTTIME;
#endif

class SleepCountingClock final : public SteadyClock {
 public:
  Moment now() const override {
    timespec now{};
    ::clock_gettime(counting_sleep, &now);
    return Moment{std::chrono::seconds{now.tv_sec} + std::chrono::nanoseconds{now.tv_nsec}};
  }
};

}  // namespace

const SteadyClock& clock() {
  static const SleepCountingClock counting;
  return counting;
}

}  // namespace reva::platform
