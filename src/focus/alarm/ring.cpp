/*
 * Runs the alarm on the calling thread as rounds of alerts, reminders and nags, and returns when
 * the pause between two rounds is cut short by the stop.
 */
#include "focus/alarm/ring.hpp"

#include "base/log.hpp"

namespace reva::alarm {
namespace {

constexpr int alerts_per_round = 2;
constexpr unsigned rounds_per_reminder = 3;
constexpr unsigned rounds_per_nag = 5;
constexpr std::chrono::seconds patient_pause{6};
constexpr std::chrono::seconds patience{120};
constexpr std::chrono::seconds impatient_pause{3};

}  // namespace

void ring(const platform::Sound& sound, const SteadyClock& clock, std::string_view label,
          const std::function<void()>& nag, const std::stop_token& stop) {
  const auto reminder =
      fmt::format("Time to study. Your {} lesson is waiting. Start it to stop this alarm.", label);
  // A step that throws is logged and the round goes on, so a broken sound output cannot keep `nag`
  // from being called.
  const auto attempt = [&](auto step) {
    if (!stop.stop_requested()) log::on_failure(log::Level::Debug, "the alarm missed a step", step);
  };

  const Moment began = clock.now();
  // Counting from 1 keeps the first two rounds to alerts alone; round 15 both speaks and nags.
  for (unsigned round = 1;; ++round) {
    for (int alert = 0; alert < alerts_per_round; ++alert) attempt([&] { sound.play_alert(stop); });
    if (round % rounds_per_reminder == 0) attempt([&] { sound.say(reminder, stop); });
    if (round % rounds_per_nag == 0) attempt(nag);
    const bool patient = clock.now() - began <= patience;
    if (!clock.sleep(stop, patient ? patient_pause : impatient_pause)) return;
  }
}

}  // namespace reva::alarm
