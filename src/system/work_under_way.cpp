#include "system/work_under_way.hpp"

#include <utility>
#include <vector>

#include "base/error.hpp"

namespace reva {

WorkUnderWay::Held::Held(Held&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), entry_(other.entry_) {}

WorkUnderWay::Held::~Held() {
  if (owner_ != nullptr) owner_->end(entry_);
}

std::stop_token WorkUnderWay::Held::stop() const { return entry_->stop.get_token(); }

WorkUnderWay::Hold::Hold(Hold&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}

WorkUnderWay::Hold::~Hold() {
  if (owner_ != nullptr) owner_->release();
}

WorkUnderWay::Held WorkUnderWay::begin(Work work, const std::stop_token& own) {
  std::unique_lock held{mutex_};
  if (holds_ > 0) throw Refusal(refusal_);
  const auto entry = running_.emplace(running_.end(), std::move(work), own);
  held.unlock();
  tell();
  return Held{*this, entry};
}

WorkUnderWay::Hold WorkUnderWay::hold(std::string refusal) {
  const std::lock_guard held{mutex_};
  ++holds_;
  refusal_ = std::move(refusal);
  return Hold{*this};
}

std::optional<WorkUnderWay::Work> WorkUnderWay::first() const {
  const std::lock_guard held{mutex_};
  if (running_.empty()) return std::nullopt;
  return running_.front().work;
}

void WorkUnderWay::stop_all() {
  std::vector<std::stop_source> stops;
  {
    const std::lock_guard held{mutex_};
    for (const auto& entry : running_) stops.push_back(entry.stop);
  }
  // What a stop sets going, such as ending a tutor's program, runs outside the record's lock.
  for (auto& stop : stops) stop.request_stop();
}

void WorkUnderWay::end(std::list<Entry>::iterator entry) {
  std::list<Entry> ended;
  {
    const std::lock_guard held{mutex_};
    ended.splice(ended.end(), running_, entry);
  }
  // Its stop is let go outside the lock, as a stop that is passing on waits for it.
  ended.clear();
  tell();
}

void WorkUnderWay::release() {
  const std::lock_guard held{mutex_};
  --holds_;
}

void WorkUnderWay::tell() const {
  if (changed_) changed_();
}

}  // namespace reva
