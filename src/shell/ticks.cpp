/*
 * Looks over the day's appointments on background tasks. Each pass announces the owed classes,
 * then lets the readiness tick pick a lesson to prepare, then evaluates the alarm. The database
 * lock is held only while the slots are read, since that tick must be called with it free.
 */
#include "shell/ticks.hpp"

#include "base/lists.hpp"
#include "base/log.hpp"
#include "classroom/views/appointments.hpp"
#include "classroom/views/slots.hpp"
#include "shell/preparation.hpp"

namespace reva::shell {
namespace {

constexpr std::chrono::seconds tick_interval{30};
constexpr std::chrono::milliseconds wakeup_delay{1500};

std::vector<classroom::ClassroomSlotView> owed_slots(AppState& state) {
  const auto db = state.db.lock();
  // A failed refresh is only logged, and the slots are then read from what is stored.
  log::on_failure(log::Level::Debug, "could not refresh the appointments",
                  [&] { classroom::refresh_appointments(db, state.today(), time::now()); });
  return lists::filter(classroom::slot_views(db, state.today(), state.debug_day, time::local_now()),
                       &classroom::ClassroomSlotView::owed);
}

void announce_owed(AppState& state) {
  log::on_failure(log::Level::Debug, "could not read the study times", [&] {
    if (const auto owed = owed_slots(state); !owed.empty()) state.events.emit(classroom_owed, owed);
  });
}

void appointment_pass(AppState& state) {
  announce_owed(state);
  readiness::tick(state);
  state.alarm.evaluate();
}

}  // namespace

void start_ticks(AppState& state, bool triggered) {
  state.tasks.start("classroom tick", [&state](const std::stop_token& stop) {
    // Sleeping comes first, so the first look falls 30 seconds after the start. A pass that throws
    // is logged and the loop goes on.
    while (sleep_for(stop, tick_interval)) {
      log::on_failure(log::Level::Error, "classroom tick failed", [&] { appointment_pass(state); });
    }
  });
  if (!triggered) return;
  state.tasks.start("wake-up pass", [&state](const std::stop_token& stop) {
    if (sleep_for(stop, wakeup_delay)) appointment_pass(state);
  });
}

void on_second_launch(AppState& state) {
  const auto label = state.frontend_ready ? platform::windows::main : platform::windows::splash;
  state.desktop.with_window(label, &platform::Window::bring_forward);
  announce_owed(state);
}

}  // namespace reva::shell
