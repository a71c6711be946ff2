#pragma once

#include "base/env.hpp"
#include "base/files.hpp"
#include "base/text.hpp"
#include "platform/clock.hpp"

namespace reva::test {

/// The steady clock of the desks that tests start. It runs as the desk's own does, plus the seconds
/// that the test has skipped, which lie in a file in the test's home folder.
class SkippingClock final : public SteadyClock {
 public:
  static void skip(std::chrono::seconds time) {
    files::write_whole(file(), std::to_string((skipped() + time).count()));
  }

  Moment now() const override { return platform::clock().now() + skipped(); }

  bool sleep(const std::stop_token& stop, std::chrono::nanoseconds duration) const override {
    for (const Moment end = now() + duration; now() < end;) {
      if (!sleep_for(stop, std::chrono::milliseconds{25})) return false;
    }
    return !stop.stop_requested();
  }

 private:
  static fs::path file() { return fs::path{env::get("HOME").value_or("")} / "skipped-seconds"; }

  static std::chrono::seconds skipped() {
    return std::chrono::seconds{text::parse<int>(files::try_read(file()).value_or("")).value_or(0)};
  }
};

}  // namespace reva::test
