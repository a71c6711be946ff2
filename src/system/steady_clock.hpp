#pragma once

#include <chrono>
#include <stop_token>

#include "system/tasks.hpp"

namespace reva {

/// A point in time that setting the machine's clock does not move. Only the moments of one clock
/// compare.
using Moment = std::chrono::steady_clock::time_point;

/// What background tasks measure and wait by. The desk's own is `platform::clock`; tests bring one
/// that can skip ahead.
class SteadyClock {
 public:
  virtual ~SteadyClock() = default;

  virtual Moment now() const = 0;
  /// Returns false if a stop was asked for first.
  virtual bool sleep(const std::stop_token& stop, std::chrono::nanoseconds duration) const {
    return sleep_for(stop, duration);
  }
};

}  // namespace reva
