/*
 * Skips or moves single appointments and lists those of a class. Each change is made under a lock
 * of its own, and view_of then locks again to build the view that is announced and returned.
 */
#include "base/text.hpp"
#include "classroom/views/appointments.hpp"
#include "commands/areas.hpp"
#include "domain/schedule/dispositions.hpp"
#include "shell/notices.hpp"
#include "shell/wakeups.hpp"

namespace reva::commands {
namespace {

namespace schedule = domain::schedule;
using classroom::AppointmentView;

AppointmentView view_of(AppState& state, const schedule::Occurrence& appointment) {
  return classroom::appointment_view(state.db.lock(), appointment);
}

AppointmentView skip_appointment(AppState& state, const std::string& id) {
  const auto skipped = schedule::skip(state.db.lock(), id, time::now());
  return shell::announce(state, view_of(state, skipped));
}

AppointmentView reschedule_appointment(AppState& state, const std::string& id,
                                       const std::string& local_time) {
  // The given time is read in the system's own time zone, so the same text means another instant
  // on a machine set to another zone.
  const auto moved =
      schedule::reschedule(state.db.lock(), id, local_time, time::Zone::system(), time::now());
  // A moved appointment needs its wake-up moved too, so this comes before the announcement. If
  // reschedule throws, neither happens.
  shell::refresh_os_schedule(state);
  return shell::announce(state, view_of(state, moved));
}

std::vector<AppointmentView> get_class_appointments(AppState& state,
                                                    const std::string& subject_id) {
  return classroom::appointment_history(state.db.lock(), text::trim(subject_id));
}

}  // namespace

void add_schedule(Table& table) {
  table.sync("skip_appointment", skip_appointment, {"occurrenceId"});
  table.sync("reschedule_appointment", reschedule_appointment, {"occurrenceId", "localTime"});
  table.sync("get_class_appointments", get_class_appointments, {"subjectId"});
  table.sync("pause_schedule", shell::pause_schedule);
  table.sync("resume_schedule", shell::resume_schedule);
}

}  // namespace reva::commands
