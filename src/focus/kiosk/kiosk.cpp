/*
 * Locks the desk for a lesson with two background tasks, one that watches for a reason to let go
 * and one that keeps the sound muted, while work on the windows is posted to the desktop.
 * `engage_at` raises the shared `engaged_` flag and starts both; `let_go` lowers it and stops
 * both. The mutex orders these changes, and the exchange on the flag makes a repeated call of
 * either do nothing.
 */
#include "focus/kiosk/kiosk.hpp"

#include <algorithm>

#include "base/log.hpp"
#include "focus/kiosk/release_token.hpp"
#include "focus/kiosk/screen.hpp"

namespace reva::kiosk {
namespace {

constexpr std::chrono::milliseconds watch_interval{300};
constexpr std::chrono::hours longest_hold{3};

void wait_for_stop(const std::stop_token& stop) {
  while (sleep_for(stop, longest_hold)) continue;
}

/// Mutes the output until the stop, and then unmutes it if it is known to have been audible.
void keep_silent(const platform::Sound& sound, const std::stop_token& stop) {
  // Stays false when the question fails, so sound that the learner may have muted is not turned on
  // at the end.
  bool was_audible = false;
  log::on_failure(log::Level::Debug, "could not ask whether the sound is muted",
                  [&] { was_audible = !sound.is_muted(); });
  log::on_failure(log::Level::Debug, "could not mute the sound", [&] { sound.set_muted(true); });
  log::on_failure(log::Level::Debug, "could not pause the media players",
                  [&] { sound.pause_players(stop); });
  wait_for_stop(stop);
  if (was_audible) sound.set_muted(false);
}

// The token is looked for first, so it works at any point of the hold. Exactly three hours is
// already long enough to let go.
bool must_let_go(Moment::duration held) {
  if (const auto token = release_token()) {
    log::warn("release token at {}, releasing kiosk", token->string());
    return true;
  }
  if (held < longest_hold) return false;
  log::error("kiosk held for {} minutes, releasing on the dead man's switch",
             std::chrono::floor<std::chrono::minutes>(held).count());
  return true;
}

}  // namespace

void Kiosk::engage_at(KioskLevel level, std::chrono::nanoseconds held_already) {
  if (around_.debug_day) {
    log::info("debug-day: kiosk engagement skipped");
    engaged_ = true;
    return;
  }
  if (!frontend_ready_) {
    return log::warn("kiosk engage refused: frontend not ready (white-screen guard)");
  }
  if (const auto token = release_token()) {
    return log::warn("kiosk engage refused: release token at {}", token->string());
  }

  const std::lock_guard lock{mutex_};
  // A second call changes neither the level nor the start of the hold under way.
  if (engaged_.exchange(true)) return;
  log::info("kiosk engaging at level {}", enums::name(level));
  around_.desktop.post([this, level] { lock_screen(level); });
  silence_.start(std::bind_front(keep_silent, std::cref(around_.sound)));
  // With 100 minutes already held, the watcher has 80 left. A negative duration counts as zero,
  // and one over three hours as three, so the first check lets go.
  const auto since =
      around_.clock.now() - std::clamp<std::chrono::nanoseconds>(held_already, {}, longest_hold);
  watcher_.start(std::bind_front(&Kiosk::watch, this, since));
}

void Kiosk::release() {
  const std::lock_guard lock{mutex_};
  let_go();
}

void Kiosk::lock_screen(KioskLevel level) {
  platform::Window* main = around_.desktop.window(platform::windows::main);
  if (main == nullptr) {
    log::warn("kiosk engage deferred: main window unavailable");
    // Without a window to show there is no lock, so the flag, the watcher and the muting are
    // undone as well.
    return release();
  }
  log::on_failure(log::Level::Error, "kiosk raise failed",
                  [&] { take_screen(around_.desktop, *main); });
  log::on_failure(log::Level::Error, "kiosk presentation options failed",
                  [&] { around_.desktop.hold_keyboard(level == KioskLevel::Hard); });
  log::info("kiosk engaged");
}

void Kiosk::watch(Moment since, const std::stop_token& stop) {
  while (around_.clock.sleep(stop, watch_interval)) {
    if (must_let_go(around_.clock.now() - since)) {
      const std::lock_guard lock{mutex_};
      // After a stop, whatever is engaged belongs to a later watcher.
      if (!stop.stop_requested()) let_go();
      return;
    }
    around_.desktop.post([this] {
      // Asked again when the posted work runs, because the kiosk may have let go since it was
      // posted.
      if (engaged_) pull_back(around_.desktop);
    });
  }
}

// `watch` gets here on the watcher's own task, so stopping the watcher must not wait for that task
// to end.
void Kiosk::let_go() {
  if (!engaged_.exchange(false)) return;
  watcher_.stop();
  silence_.stop();
  around_.desktop.post([&desktop = around_.desktop] { give_screen_back(desktop); });
}

}  // namespace reva::kiosk
