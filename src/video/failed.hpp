#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "agents/error.hpp"
#include "base/error.hpp"

namespace reva::video {

/// A step of the sketch or the assembly that did not go through. `what()` is the learner's
/// sentence; `stop` is there only when the learner stopped the stage or the desk is quitting;
/// `resumable` is false for a failure that a resume would meet again, word for word.
class Failed : public std::runtime_error {
 public:
  explicit Failed(const std::string& message, std::optional<agents::StopKind> stop = std::nullopt,
                  std::optional<std::int32_t> exit_code = std::nullopt)
      : runtime_error(message), stop(stop), exit_code(exit_code) {}

  /// The stop, when it is one the flow settles a take by: the learner's or the quit.
  static std::optional<agents::StopKind> settling(std::optional<agents::StopKind> kind) {
    if (kind == agents::StopKind::Learner || kind == agents::StopKind::Quit) return kind;
    return std::nullopt;
  }

  /// A failure that trying the stage again can't mend: the take itself refuses it.
  static Failed lasting(const std::string& message) {
    Failed failed(message);
    failed.resumable = false;
    return failed;
  }

  /// This failure, with its stop kept only when it settles the take.
  Failed settled() const {
    auto copy = *this;
    copy.stop = settling(stop);
    return copy;
  }

  std::optional<agents::StopKind> stop;
  std::optional<std::int32_t> exit_code;
  bool resumable = true;
};

/// Runs a step whose refusals are the stage's failures, with no stop.
template <class Step>
auto refused_as_failed(Step&& step) {
  try {
    return step();
  } catch (const Refusal& refused) {
    throw Failed(refused.what());
  }
}

}  // namespace reva::video
