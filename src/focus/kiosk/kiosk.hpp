#pragma once

#include <atomic>
#include <mutex>

#include "base/enums.hpp"
#include "focus/surroundings.hpp"
#include "system/sole_task.hpp"

namespace reva::kiosk {

/// At `Hard`, the system's keys for switching and closing programs are held as well.
enum class KioskLevel { Firm, Hard };
BOOST_DESCRIBE_ENUM(KioskLevel, Firm, Hard)
constexpr Spelling spelling(KioskLevel) { return Spelling::Verbatim; }

/// The screen lock that learners put on themselves for a lesson: the desk fills the screen, stays
/// in front and mutes the sound. It lets go by itself when a release token appears, and after
/// three hours. Every call is quick, works from any thread and never fails.
class Kiosk {
 public:
  /// The kiosk alone writes `engaged`.
  Kiosk(focus::Surroundings around, const std::atomic<bool>& frontend_ready,
        std::atomic<bool>& engaged)
      : around_(around), frontend_ready_(frontend_ready), engaged_(engaged) {}

  /// Does nothing when it is engaged already. On a debug day, only the flag is raised. A hold that
  /// began before the desk last stopped has `held_already` of its three hours behind it.
  void engage_at(KioskLevel level, std::chrono::nanoseconds held_already = {});
  void release();
  bool engaged() const { return engaged_; }

 private:
  void lock_screen(KioskLevel level);
  void watch(Moment since, const std::stop_token& stop);
  /// With the mutex held.
  void let_go();

  const focus::Surroundings around_;
  const std::atomic<bool>& frontend_ready_;
  std::atomic<bool>& engaged_;

  std::mutex mutex_;
  SoleTask watcher_{around_.tasks, "kiosk watcher"};
  /// Apart from the watcher, so that a sound server that hangs cannot block a way out.
  SoleTask silence_{around_.tasks, "kiosk silence"};
};

}  // namespace reva::kiosk
