/*
 * One flag under a mutex says whether the gate is held, and destroying a pass clears it and wakes
 * the waiters.
 */
#include "system/gate.hpp"

#include <utility>

#include "base/error.hpp"

namespace reva {

Gate::Pass Gate::enter(const std::stop_token& stop) {
  std::unique_lock lock{mutex_};
  if (!freed_.wait(lock, stop, [this] { return !held_; })) throw Stopped();
  held_ = true;
  return Pass{this};
}

Gate::Pass Gate::try_enter() {
  std::lock_guard lock{mutex_};
  // An empty pass never calls `leave`, so a failed try cannot free another holder's gate.
  return Pass{std::exchange(held_, true) ? nullptr : this};
}

void Gate::leave() {
  std::lock_guard lock{mutex_};
  held_ = false;
  freed_.notify_all();
}

}  // namespace reva
