#include "system/work_under_way.hpp"

#include <utility>

#include "base/error.hpp"

namespace reva {

WorkUnderWay::Held::Held(Held&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), entry_(other.entry_) {}

WorkUnderWay::Held::~Held() {
  if (owner_ != nullptr) owner_->end(entry_);
}

WorkUnderWay::Hold::Hold(Hold&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}

WorkUnderWay::Hold::~Hold() {
  if (owner_ != nullptr) owner_->release();
}

WorkUnderWay::Held WorkUnderWay::begin(Work work) {
  std::unique_lock held{mutex_};
  if (holds_ > 0) throw Refusal(refusal_);
  const auto entry = running_.insert(running_.end(), std::move(work));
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
  return running_.front();
}

void WorkUnderWay::end(std::list<Work>::iterator entry) {
  {
    const std::lock_guard held{mutex_};
    running_.erase(entry);
  }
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
