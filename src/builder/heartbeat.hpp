#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "storage/feed.hpp"

namespace reva::class_builder {

/// While it lives, a timer beside the blocking call says every `interval` that the tutor is still
/// at work: "class builder: still drafting (45s); a whole course takes a few minutes".
class Heartbeat {
 public:
  static constexpr std::chrono::seconds usual_interval{45};

  Heartbeat(execution_log::Feed feed, std::string activity,
            std::chrono::milliseconds interval = usual_interval);
  Heartbeat(const Heartbeat&) = delete;
  Heartbeat& operator=(const Heartbeat&) = delete;
  ~Heartbeat() = default;

 private:
  std::jthread timer_;
};

/// Runs `job` on this thread with a heartbeat beside it, and gives back what it returns or throws.
template <class Job>
decltype(auto) with_heartbeat(const execution_log::Feed& feed, std::string_view activity, Job&& job,
                              std::chrono::milliseconds interval = Heartbeat::usual_interval) {
  const Heartbeat beat{feed, std::string{activity}, interval};
  return std::forward<Job>(job)();
}

}  // namespace reva::class_builder
