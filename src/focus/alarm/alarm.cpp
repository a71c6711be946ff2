#include "focus/alarm/alarm.hpp"

#include "base/env.hpp"
#include "base/log.hpp"
#include "domain/sessions/leases.hpp"
#include "focus/alarm/due.hpp"
#include "focus/alarm/ring.hpp"
#include "focus/kiosk/release_token.hpp"

namespace reva::alarm {
namespace {

using readiness::Readiness;

struct Notification {
  std::string title;
  std::string body;
};

/// Tells what kept the lesson from being written: a tutor's failure only where its run failed.
Notification failure_notification(const AlarmView& alarm) {
  switch (alarm.failure.value_or(Failure::Preparation)) {
    case Failure::Quits:
      return Notification{
          "Lesson preparation did not finish",
          fmt::format("{} is due, and the desk closed while it prepared the lesson, {} times. "
                      "Starting the class prepares it again.",
                      alarm.label, domain::sessions::cut_off_tries)};
    case Failure::Planning:
      return Notification{
          "No lesson could be planned",
          fmt::format("{} is due, but no lesson could be planned for it. {}", alarm.label,
                      alarm.error.value_or("Open the desk to see why."))};
    case Failure::Preparation: break;
  }
  return Notification{
      "Lesson preparation failed",
      fmt::format("{} is due, but the tutor could not prepare the lesson. Open the desk to retry.",
                  alarm.label)};
}

/// Nothing while the lesson waits for the desk's next look, which then tells how it goes.
std::optional<Notification> notification_for(const AlarmView& alarm) {
  switch (alarm.readiness) {
    case Readiness::Preparing:
      return Notification{
          "Your lesson is on its way",
          fmt::format("{} is due, and your tutor is still preparing the lesson. The alarm will "
                      "ring when it is ready.",
                      alarm.label)};
    case Readiness::Failed: return failure_notification(alarm);
    case Readiness::LessonOpen:
      return Notification{
          "Your paused lesson is waiting",
          fmt::format("{} is due, and you paused a lesson of this class. Starting the class "
                      "resumes it. The alarm stops when you do.",
                      alarm.label)};
    case Readiness::Unprepared: return std::nullopt;
    case Readiness::Ready: break;
  }
  const auto queue = alarm.queued > 0 ? fmt::format(", with {} more waiting", alarm.queued) : "";
  return Notification{"Time to study",
                      fmt::format("Your {} lesson is ready{}. The alarm stops when you start.",
                                  alarm.label, queue)};
}

}  // namespace

bool is_switched_off(bool debug_day) { return debug_day && !env::get("VELLACORD_ALARM_IN_DEBUG"); }

void Alarm::set_listener(Listener listener) {
  const std::lock_guard lock{mutex_};
  listener_ = std::move(listener);
}

std::optional<AlarmView> Alarm::current() const { return pick(due()); }

std::optional<AlarmView> Alarm::current(Connection& db) const { return pick(due(db)); }

void Alarm::evaluate() {
  const std::lock_guard lock{mutex_};
  const auto appointments = due();
  log::on_failure(log::Level::Debug, "could not prune the snoozes",
                  [&] { prune_snoozes(db_.lock(), appointments); });
  const auto alarm = pick(appointments);
  announce(alarm);
  around_.desktop.emit(alarm_state, alarm);
  if (listener_) listener_(alarm);
}

void Alarm::snooze(std::string_view occurrence_id, std::uint32_t minutes) {
  const auto appointments = due();
  alarm::snooze(db_.lock(), appointments, occurrence_id, minutes, time::now());
  evaluate();
}

std::vector<AlarmView> Alarm::due() const { return due(db_.lock()); }

std::vector<AlarmView> Alarm::due(Connection& db) const {
  std::vector<AlarmView> found;
  if (is_switched_off(around_.debug_day) || kiosk::release_token()) return found;
  log::on_failure(log::Level::Debug, "could not read the study times", [&] {
    found = candidates(db, time::study_day(), around_.debug_day, time::now());
  });
  return found;
}

void Alarm::announce(const std::optional<AlarmView>& alarm) {
  const bool rings = alarm && alarm->rings();
  const bool was_ringing = ringing_.exchange(rings);
  const auto announcement = alarm.transform([](const AlarmView& view) {
    return Announcement{view.occurrence_id, view.readiness};
  });
  const bool changed = std::exchange(announced_, announcement) != announcement;
  if (!changed && rings == was_ringing) return;

  if (alarm && !alarm->snoozed_until) notify(*alarm);
  if (!rings) return ring_task_.stop();
  ring_task_.start([this, label = alarm->label](const std::stop_token& stop) {
    ring(around_.sound, around_.clock, label, std::bind_front(&Alarm::nag, this), stop);
  });
}

void Alarm::notify(const AlarmView& alarm) const {
  auto said = notification_for(alarm);
  if (!said) return;
  around_.desktop.post([&desktop = around_.desktop, notification = std::move(*said)] {
    log::on_failure(log::Level::Warn, "study notification failed",
                    [&] { desktop.notify(notification.title, notification.body); });
  });
}

void Alarm::nag() const {
  const auto alarm = current();
  if (!alarm) return;
  around_.desktop.with_window(platform::windows::main, [](platform::Window& main) {
    main.bring_forward();
    main.request_attention();
  });
  notify(*alarm);
}

}  // namespace reva::alarm
