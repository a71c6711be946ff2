#pragma once

#include <chrono>
#include <stop_token>

#include "system/tasks.hpp"

namespace reva {

/// A point in time that setting the machine's clock does not move.
using Moment = std::chrono::steady_clock::time_point;

/// What background tasks measure and wait by. Tests bring one that can skip ahead.
class SteadyClock {
 public:
  static const SteadyClock& system() {
    static const SteadyClock clock;
    return clock;
  }

  virtual ~SteadyClock() = default;

  virtual Moment now() const { return std::chrono::steady_clock::now(); }
  /// Returns false if a stop was asked for first.
  virtual bool sleep(const std::stop_token& stop, std::chrono::nanoseconds duration) const {
    return sleep_for(stop, duration);
  }
};

}  // namespace reva
