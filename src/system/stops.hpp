#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>

namespace reva {

/// The stops of long work by what it works on, so that another thread can end that work alone.
class StopsByKey {
  using Entries = std::multimap<std::string, std::stop_source, std::less<>>;

 public:
  /// Work under a key. Its token stops when the key is stopped or when `outer` stops.
  class Held {
   public:
    Held(StopsByKey& owner, std::string key, const std::stop_token& outer);
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    std::stop_token token() const { return source_.get_token(); }

   private:
    StopsByKey& owner_;
    std::stop_source source_;
    Entries::iterator entry_;
    std::stop_callback<std::function<void()>> follows_;
  };

  /// Stops all work held under `key`, and says whether there was any.
  bool stop(std::string_view key);

 private:
  std::mutex mutex_;
  Entries running_;
};

}  // namespace reva
