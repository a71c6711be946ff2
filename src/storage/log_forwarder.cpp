#include "storage/log_forwarder.hpp"

#include "base/log.hpp"
#include "storage/execution_log.hpp"

namespace reva::execution_log {
namespace {

constexpr std::string_view not_stored = "could not store a runner line";

/// Lines come in bursts around the work that they tell of: the lines said this long after the
/// first of a burst are stored with it, so that the flush of the disk and the lock that it holds
/// do not fall in the middle of that work.
constexpr auto gathering = std::chrono::milliseconds{25};

/// One transaction for a burst of lines, so that the disk is not flushed for each.
void store(Connection& db, const std::deque<Reported>& burst) {
  Transaction write{db};
  for (const auto& reported : burst) {
    log::on_failure(log::Level::Warn, not_stored,
                    [&] { append(db, reported.run, reported.line, time::now()); });
  }
  write.commit();
}

}  // namespace

void Forwarder::accept(Reported reported) {
  const std::lock_guard held{mutex_};
  if (waiting_.size() == capacity) {
    waiting_.pop_front();
    ++lost_;
  }
  waiting_.push_back(std::move(reported));
  arrived_.notify_one();
}

void Forwarder::run(const std::stop_token& stop, EventSink& events, db::Database& database) {
  const auto emit = [&](const std::deque<Reported>& lines) {
    for (const auto& reported : lines) events.emit(gen_log, reported.line);
  };
  for (auto burst = take_waiting(stop); !burst.empty(); burst = take_waiting(stop)) {
    emit(burst);
    const auto stored_at = std::chrono::steady_clock::now() + gathering;
    for (auto more = take_waiting(stop, stored_at); !more.empty();
         more = take_waiting(stop, stored_at)) {
      emit(more);
      std::ranges::move(more, std::back_inserter(burst));
    }
    log::on_failure(log::Level::Warn, not_stored, [&] { store(database.lock(), burst); });
  }
}

std::deque<Reported> Forwarder::take_waiting(const std::stop_token& stop) {
  std::unique_lock held{mutex_};
  arrived_.wait(held, stop, [&] { return !waiting_.empty(); });
  return take_held();
}

std::deque<Reported> Forwarder::take_waiting(const std::stop_token& stop,
                                             std::chrono::steady_clock::time_point until) {
  std::unique_lock held{mutex_};
  arrived_.wait_until(held, stop, until, [&] { return !waiting_.empty(); });
  return take_held();
}

std::deque<Reported> Forwarder::take_held() {
  if (const auto lost = std::exchange(lost_, 0)) {
    log::warn("the execution log fell behind by {} line(s)", lost);
  }
  return std::exchange(waiting_, {});
}

}  // namespace reva::execution_log
