/*
 * Each Held puts its own stop source into a shared multimap and takes it out when destroyed, so
 * several can share a key and one stop reaches them all.
 */
#include "system/stops.hpp"

namespace reva {

StopsByKey::Held::Held(StopsByKey& owner, std::string key, const std::stop_token& outer)
    : owner_(owner),
      entry_([&] {
        const std::lock_guard lock{owner.mutex_};
        return owner.running_.emplace(std::move(key), source_);
      }()),
      follows_(outer, [source = source_]() mutable { source.request_stop(); }) {}

StopsByKey::Held::~Held() {
  const std::lock_guard lock{owner_.mutex_};
  owner_.running_.erase(entry_);
}

bool StopsByKey::stop(std::string_view key) {
  const std::lock_guard lock{mutex_};
  const auto [first, last] = running_.equal_range(key);
  // The lock is kept throughout, so that no Held ending on another thread erases an entry
  // mid-loop.
  for (auto entry = first; entry != last; ++entry) entry->second.request_stop();
  return first != last;
}

}  // namespace reva
