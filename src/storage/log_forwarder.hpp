#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <stop_token>
#include <string>

#include "base/events.hpp"
#include "storage/feed.hpp"
#include "storage/sqlite.hpp"

namespace reva::execution_log {

/// One line of the execution log, as it is said.
inline constexpr Event<std::string> gen_log{"gen:log"};

/// Carries lines from the threads that say them to the interface and the database. Nobody waits
/// for it: when it falls too far behind, the oldest lines are lost.
class Forwarder {
 public:
  static constexpr std::size_t capacity = 256;

  void accept(Reported reported);
  /// Emits and stores lines until it is stopped and none is left.
  void run(const std::stop_token& stop, EventSink& events, db::Database& database);

 private:
  /// Waits for lines; none means stopped.
  std::deque<Reported> take_waiting(const std::stop_token& stop);
  /// Waits for lines until then; none means stopped or no more came.
  std::deque<Reported> take_waiting(const std::stop_token& stop,
                                    std::chrono::steady_clock::time_point until);
  /// Takes the waiting lines; the caller holds `mutex_`.
  std::deque<Reported> take_held();

  std::mutex mutex_;
  std::condition_variable_any arrived_;
  std::deque<Reported> waiting_;
  std::size_t lost_ = 0;
};

}  // namespace reva::execution_log
