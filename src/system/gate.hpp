#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>

namespace reva {

/// A lock that may be held for minutes: waiting for it can be stopped, and a pass can be handed
/// to another thread.
class Gate {
  struct Leave {
    void operator()(Gate* gate) const { gate->leave(); }
  };

 public:
  using Pass = std::unique_ptr<Gate, Leave>;

  /// Waits for the gate, or throws `Stopped`.
  [[nodiscard]] Pass enter(const std::stop_token& stop);
  /// An empty pass when the gate is held.
  [[nodiscard]] Pass try_enter();

 private:
  void leave();

  std::mutex mutex_;
  std::condition_variable_any freed_;
  bool held_ = false;
};

}  // namespace reva
