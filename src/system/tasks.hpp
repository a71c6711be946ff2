#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <list>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace reva {

/// Waits, and returns false if a stop was asked for first.
bool sleep_for(const std::stop_token& stop, std::chrono::nanoseconds duration);
void throw_if_stopped(const std::stop_token& stop);

/// The one owner of background threads: at quit it stops and joins them all.
class Tasks {
 public:
  using Work = std::function<void(std::stop_token)>;

  /// `after_each` runs on a task's thread once its work has ended and what the work held is gone.
  explicit Tasks(std::function<void()> after_each = {}) : after_each_{std::move(after_each)} {}
  ~Tasks() { stop_and_join(); }

  /// Runs `work` on a thread of its own; what it throws is logged under `name`. The source stops
  /// this task alone. Once the owner is stopping, nothing starts and there is no source.
  std::optional<std::stop_source> start(std::string name, Work work);
  void stop_and_join();

 private:
  struct Task {
    std::atomic<bool> finished = false;
    std::jthread thread;
  };

  const std::function<void()> after_each_;
  std::mutex mutex_;
  std::list<Task> tasks_;
  bool stopping_ = false;
};

/// Calls `work` on every item at once and returns the results in the items' order.
template <class Range, class Work>
auto map_in_parallel(const Range& items, Work work) {
  using Result = std::invoke_result_t<Work&, std::ranges::range_reference_t<const Range>>;
  std::vector<std::future<Result>> running;
  for (const auto& item : items) {
    running.push_back(std::async(std::launch::async, [&work, &item] { return work(item); }));
  }
  std::vector<Result> results;
  for (auto& one : running) results.push_back(one.get());
  return results;
}

}  // namespace reva
