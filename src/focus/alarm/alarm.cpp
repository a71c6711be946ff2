/*
 * Decides how the learner is told of study times that are due. `evaluate` splits the appointments
 * into due and waiting ones, picks one of the due, and then notifies, rings, emits the state and
 * calls the listener, all under one mutex. The ringing runs as a task of its own and calls back
 * into `nag`, which reads the appointments afresh. Notifications are posted to the desktop, so no
 * evaluation waits for one to be shown.
 */
#include "focus/alarm/alarm.hpp"

#include "base/env.hpp"
#include "base/log.hpp"
#include "catalog/catalog.hpp"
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
  // A failure without a recorded cause is told as a failed preparation.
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
  // With two queued, the text reads "lesson is ready, with 2 more waiting."; with none, the
  // sentence simply ends after "ready".
  const auto queue = alarm.queued > 0 ? fmt::format(", with {} more waiting", alarm.queued) : "";
  return Notification{"Time to study",
                      fmt::format("Your {} lesson is ready{}. The alarm stops when you start.",
                                  alarm.label, queue)};
}

// The posted work keeps a reference to the desktop, which must outlive it, but owns its text. A
// failure to show it is logged and goes no further.
void said(platform::Desktop& desktop, Notification notification) {
  desktop.post([&desktop, notification = std::move(notification)] {
    log::on_failure(log::Level::Warn, "study notification failed",
                    [&] { desktop.notify(notification.title, notification.body); });
  });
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
  // The database is locked for this statement only. Pruning locks it again, and the listener runs
  // with it released.
  const auto [appointments, waiting] = owed(db_.lock());
  log::on_failure(log::Level::Debug, "could not prune the snoozes", [&] {
    // Waiting appointments are kept as well, so their snoozes are not pruned just because a
    // focused session holds them back.
    auto kept = appointments;
    kept.insert(kept.end(), waiting.begin(), waiting.end());
    prune_snoozes(db_.lock(), kept);
  });
  tell_waiting(waiting);
  const auto alarm = pick(appointments);
  announce(alarm);
  // Emitted at every evaluation, even an unchanged one; only `announce` holds back repeats.
  around_.desktop.emit(alarm_state, alarm);
  // Runs with `mutex_` held, which is not recursive: a listener that called `evaluate` or
  // `set_listener` would lock it a second time.
  if (listener_) listener_(alarm);
}

void Alarm::snooze(std::string_view occurrence_id, std::uint32_t minutes) {
  // Takes only the due appointments, not the waiting ones. `mutex_` is not held here, because
  // `evaluate` takes it.
  const auto appointments = due();
  alarm::snooze(db_.lock(), appointments, occurrence_id, minutes, time::now());
  evaluate();
}

std::vector<AlarmView> Alarm::due() const { return due(db_.lock()); }

Alarm::Owed Alarm::owed(Connection& db) const {
  Owed found;
  // While the alarm is switched off or a kiosk release token exists, both lists stay empty.
  if (is_switched_off(around_.debug_day) || kiosk::release_token()) return found;
  log::on_failure(log::Level::Debug, "could not read the study times", [&] {
    for (auto& appointment : candidates(db, time::study_day(), around_.debug_day, time::now())) {
      auto& into = focus_.held_against(appointment.course_id) ? found.waiting : found.due;
      into.push_back(std::move(appointment));
    }
  });
  return found;
}

std::vector<AlarmView> Alarm::due(Connection& db) const { return owed(db).due; }

void Alarm::tell_waiting(const std::vector<AlarmView>& waiting) {
  // Becomes the new `told_waiting_`, so an appointment that stops waiting is forgotten. If A
  // waits, then A and B, the second evaluation tells only of B; should A leave and wait again
  // later, it is told again.
  std::set<std::string> now_waiting;
  for (const auto& appointment : waiting) {
    now_waiting.insert(appointment.occurrence_id);
    if (told_waiting_.contains(appointment.occurrence_id)) continue;
    // Asked anew, since the focused session may have ended after `owed` sorted the appointments.
    const auto holder = focus_.held_against(appointment.course_id);
    if (!holder) continue;
    const auto* course = catalog::course(holder->course_id);
    said(around_.desktop,
         {"Your study time waits",
          fmt::format("{} is due, and waits for your focused {} lesson. The alarm rings once it "
                      "ends.",
                      appointment.label, course ? course->label : holder->course_id)});
  }
  told_waiting_ = std::move(now_waiting);
}

void Alarm::announce(const std::optional<AlarmView>& alarm) {
  const bool rings = alarm && alarm->rings();
  const bool was_ringing = ringing_.exchange(rings);
  const auto announcement = alarm.transform([](const AlarmView& view) {
    return Announcement{view.occurrence_id, view.readiness};
  });
  // News is a new appointment or a new readiness: Preparing to Ready of the same occurrence
  // counts. A snooze changes neither, so the comparison of `rings` below is what lets it through
  // to stop the sound.
  const bool changed = std::exchange(announced_, announcement) != announcement;
  if (!changed && rings == was_ringing) return;

  if (alarm && !alarm->snoozed_until) notify(*alarm);
  if (!rings) return ring_task_.stop();
  // The label is copied because the task outlives this call. When another ready appointment takes
  // over, the ringing starts again with its label.
  ring_task_.start([this, label = alarm->label](const std::stop_token& stop) {
    ring(around_.sound, around_.clock, label, std::bind_front(&Alarm::nag, this), stop);
  });
}

void Alarm::notify(const AlarmView& alarm) const {
  if (auto notification = notification_for(alarm)) said(around_.desktop, std::move(*notification));
}

// Reads the alarm again at each call, so the reminder tells how things stand now, and does nothing
// if no appointment is due. It takes no `mutex_`, so it can run during an evaluation.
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
