/*
 * Runs each piece of work on its own thread, which ends early only if the work heeds its stop
 * token, as through sleep_for or throw_if_stopped. One mutex guards the task list and the stopping
 * flag, which is never cleared.
 */
#include "system/tasks.hpp"

#include <condition_variable>

#include "base/error.hpp"
#include "base/log.hpp"

namespace reva {

bool sleep_for(const std::stop_token& stop, std::chrono::nanoseconds duration) {
  std::mutex mutex;
  std::unique_lock lock{mutex};
  // Nothing notifies this condition, so only a stop or the timeout ends the wait.
  std::condition_variable_any{}.wait_for(lock, stop, duration, [] { return false; });
  return !stop.stop_requested();
}

void throw_if_stopped(const std::stop_token& stop) {
  if (stop.stop_requested()) throw Stopped();
}

std::optional<std::stop_source> Tasks::start(std::string name, Work work) {
  std::lock_guard lock{mutex_};
  if (stopping_) return std::nullopt;
  tasks_.remove_if([](const Task& task) { return task.finished.load(); });

  Task& task = tasks_.emplace_back();
  task.thread =
      std::jthread{[&finished = task.finished, &after_each = after_each_, name = std::move(name),
                    work = std::move(work)](std::stop_token stop) mutable {
        try {
          // The exchanged function dies with this statement, even when it throws, so its captures
          // are gone before after_each runs.
          std::exchange(work, nullptr)(stop);
        } catch (const Stopped&) {
          log::debug("{} stopped", name);
        } catch (const std::exception& failure) {
          log::error("{} failed: {}", name, failure.what());
        }
        if (after_each) log::on_failure(log::Level::Warn, "ending a task failed", after_each);
        finished = true;
      }};
  return task.thread.get_stop_source();
}

void Tasks::stop_and_join() {
  // Its destructor joins the threads after the lock is released, so a task that calls start
  // meanwhile gets nothing instead of a deadlock.
  std::list<Task> leaving;
  {
    std::lock_guard lock{mutex_};
    stopping_ = true;
    leaving.swap(tasks_);
  }
  // All are told before any is waited for, since one may be waiting on another.
  for (Task& task : leaving) task.thread.request_stop();
}

}  // namespace reva
