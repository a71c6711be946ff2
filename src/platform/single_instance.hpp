#pragma once

#include <functional>
#include <optional>
#include <thread>

#include "base/descriptor.hpp"
#include "base/files.hpp"

namespace reva::platform {

/// The right to be the one desk on a data folder. The system takes it back from a desk that
/// crashes.
class SingleInstance {
 public:
  /// Nothing when another desk has the right; that one has then been told of this launch. A desk
  /// that is just quitting is waited for.
  static std::optional<SingleInstance> claim(const fs::path& data_folder);

  /// Calls `on_launch` for each launch since the claim, until the returned thread is dropped.
  [[nodiscard]] std::jthread listen(std::function<void()> on_launch);

 private:
  SingleInstance(Descriptor lock, Descriptor bell)
      : lock_(std::move(lock)), bell_(std::move(bell)) {}

  Descriptor lock_;
  /// A named pipe. Unlike a socket's, its path may be of any length.
  Descriptor bell_;
};

}  // namespace reva::platform
