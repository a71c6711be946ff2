/*
 * Runs a timer thread that reports the elapsed time at each interval, until the destructor of its
 * jthread requests a stop and joins it.
 */
#include "builder/heartbeat.hpp"

#include <condition_variable>
#include <mutex>

#include <fmt/core.h>

namespace reva::class_builder {

Heartbeat::Heartbeat(execution_log::Feed feed, std::string activity,
                     std::chrono::milliseconds interval)
    : timer_([feed = std::move(feed), activity = std::move(activity),
              interval](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock held{mutex};
        const auto started = std::chrono::steady_clock::now();
        for (auto next = started + interval;; next += interval) {
          // The predicate is constantly false, so only the deadline or a stop ends the wait; a
          // stop wakes it at once, sparing the destructor the rest of the interval.
          wake.wait_until(held, stop, next, [] { return false; });
          if (stop.stop_requested()) return;
          const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
              std::chrono::steady_clock::now() - started);
          feed.say(fmt::format("class builder: still {} ({}s); a whole course takes a few minutes",
                               activity, seconds.count()));
        }
      }) {}

}  // namespace reva::class_builder
