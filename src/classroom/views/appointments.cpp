/*
 * Turns stored appointments into what the learner is shown, by adding the class's label, short
 * code and kind from its programme. The daily refresh and the history differ only in where their
 * appointments come from; both go through appointment_views, which keeps the order it is given.
 * block_views instead picks the started appointments of a day and reports the progress of their
 * study blocks.
 */
#include "classroom/views/appointments.hpp"

#include "base/lists.hpp"
#include "domain/programs/program_row.hpp"
#include "domain/schedule/daily_pass.hpp"

namespace reva::classroom {
namespace {

namespace schedule = domain::schedule;
using schedule::Disposition;
using schedule::Occurrence;

constexpr std::int64_t history_length = 30;

}  // namespace

AppointmentView appointment_view(Connection& db, const Occurrence& appointment) {
  // Read anew for each appointment, so an old one shows the class's present label, while its date,
  // time and length are its own.
  const ProgramRow program = program_row(db, appointment.course_id);
  return {.id = appointment.id,
          .course_id = appointment.course_id,
          .label = program.label,
          .short_code = program.short_code,
          .kind = program.kind,
          .rule_id = appointment.rule_id,
          .local_date = appointment.local_date,
          .local_time = appointment.local_time,
          .fires_at = appointment.fires_at,
          .duration_minutes = appointment.duration_minutes,
          .disposition = appointment.disposition,
          .session_ref = appointment.session_ref,
          .make_up = appointment.disposition == Disposition::Missed};
}

std::vector<AppointmentView> appointment_views(Connection& db,
                                               const std::vector<Occurrence>& appointments) {
  return lists::map(appointments, [&](const Occurrence& one) { return appointment_view(db, one); });
}

std::vector<AppointmentView> refresh_appointments(Connection& db, std::string_view today,
                                                  Instant now) {
  return appointment_views(db, schedule::refresh_day(db, today, now));
}

std::vector<AppointmentView> appointment_history(Connection& db, std::string_view course_id) {
  return appointment_views(db, schedule::history(db, course_id, history_length));
}

std::vector<BlockView> block_views(Connection& db, const std::vector<Occurrence>& day,
                                   Instant now) {
  std::vector<BlockView> blocks;
  for (const auto& appointment : day) {
    // Trusts the disposition in the list it is given, so that list should be fresh from the daily
    // pass.
    if (appointment.disposition != Disposition::Started) continue;
    // A started appointment without block progress is left out of the result.
    if (const auto progress = schedule::block_progress(db, appointment.id, now)) {
      blocks.push_back({*progress, program_row(db, appointment.course_id).label,
                        schedule::has_open_lesson(db, appointment)});
    }
  }
  return blocks;
}

}  // namespace reva::classroom
