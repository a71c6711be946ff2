#include "platform/keyring.hpp"

#include <mutex>

namespace reva::platform {
namespace {

struct Asking {
  std::mutex mutex;
  std::function<void(bool)> listener;
  /// Calls under way that wait for the learner: two may ask at once.
  int calls = 0;
};

Asking& asking_now() {
  static Asking asking;
  return asking;
}

}  // namespace

void on_keyring_asking(std::function<void(bool asking)> listener) {
  auto& now = asking_now();
  const std::lock_guard held{now.mutex};
  now.listener = std::move(listener);
}

void keyring_asking(bool asking) {
  auto& now = asking_now();
  // Held while the listener is told, so that it hears each change in the order it came.
  const std::lock_guard held{now.mutex};
  const bool was = now.calls > 0;
  now.calls += asking ? 1 : -1;
  if (was != (now.calls > 0) && now.listener) now.listener(now.calls > 0);
}

bool is_keyring_asking() {
  auto& now = asking_now();
  const std::lock_guard held{now.mutex};
  return now.calls > 0;
}

}  // namespace reva::platform
