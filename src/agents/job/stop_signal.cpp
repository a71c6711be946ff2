/*
 * Sender and receivers share one heap state, whose mutex guards each read and write here; changes
 * are announced after the lock is released, so a woken receiver need not wait for the notifier.
 */
#include "agents/job/stop_signal.hpp"

namespace reva::agents::job {

StopSignal::Sender::~Sender() {
  // A moved-from sender holds no state, so its end does not count as the sender going away.
  if (!state_) return;
  {
    const std::scoped_lock held{state_->mutex};
    state_->sender_alive = false;
  }
  state_->changed.notify_all();
}

bool StopSignal::Sender::offer(StopKind kind) const {
  {
    const std::scoped_lock held{state_->mutex};
    if (state_->kind) return false;
    state_->kind = kind;
  }
  state_->changed.notify_all();
  return true;
}

std::optional<StopKind> StopSignal::Receiver::current() const {
  const std::scoped_lock held{state_->mutex};
  return state_->kind;
}

bool StopSignal::Receiver::sender_alive() const {
  const std::scoped_lock held{state_->mutex};
  return state_->sender_alive;
}

std::optional<StopKind> StopSignal::Receiver::wait_for(std::chrono::milliseconds limit) const {
  std::unique_lock held{state_->mutex};
  // A stop already kept returns at once, as the condition is tested before sleeping.
  state_->changed.wait_for(held, limit, [&] { return state_->kind || !state_->sender_alive; });
  return state_->kind;
}

std::pair<StopSignal::Sender, StopSignal::Receiver> StopSignal::make() {
  auto state = std::make_shared<State>();
  return {Sender{state}, Receiver{state}};
}

}  // namespace reva::agents::job
