#include "classroom/starting.hpp"

#include "base/log.hpp"
#include "domain/programs/slot_rows.hpp"
#include "domain/schedule/blocks.hpp"
#include "domain/schedule/daily_pass.hpp"
#include "domain/schedule/dispositions.hpp"
#include "domain/sessions/leases.hpp"
#include "subjects/any_subject.hpp"
#include "subjects/engineering/review.hpp"
#include "subjects/lifecycle.hpp"

namespace reva::classroom {
namespace {

namespace schedule = domain::schedule;
using schedule::Occurrence;
using subjects::Occasion;
using subjects::Session;

bool is_started(const Occurrence& appointment) {
  return appointment.disposition == schedule::Disposition::Started;
}

/// A started appointment takes another lesson only as a study block with time for a whole one.
bool can_take_lesson(Connection& db, const Occurrence& appointment, Instant now) {
  if (!is_started(appointment)) return !appointment.consumed();
  const auto block = schedule::block_progress(db, appointment.id, now);
  return block && block->next == schedule::BlockNext::Topic;
}

/// The start holds what it takes until it has the lesson open, or the claim would lapse at once.
/// Nothing else reads the appointment between the two, since the caller holds the database.
void take(Connection& db, const Occurrence& appointment, const Session& session, Instant now) {
  const auto take = is_started(appointment) ? schedule::continue_block : schedule::claim;
  take(db, appointment.id, appointment.course_id, schedule::study_ref(session.id), now);
  domain::sessions::await_start(db, session.id);
}

/// A lesson answers the appointment it was planned for, however it is opened, and otherwise the
/// one its start is for. Repeating it is harmless.
void take_appointment(Connection& db, const Session& session,
                      const std::optional<Occurrence>& named, Instant now) {
  const auto planned_for = json::text_at(session.context.selection, "/occurrence_id");
  if (!planned_for || (named && named->id == *planned_for)) {
    if (named) take(db, *named, session, now);
    return;
  }
  // The start checked only the appointment it names; this one may have been used up since.
  const auto own = schedule::find(db, *planned_for);
  if (own && can_take_lesson(db, *own, now)) take(db, *own, session, now);
}

void refresh_day(Connection& db, std::string_view today, Instant now) {
  log::on_failure(log::Level::Debug, "the appointments could not be refreshed",
                  [&] { schedule::refresh_day(db, today, now); });
}

/// The class's appointment of the day whose time has come and that no lesson has taken yet.
std::optional<Occurrence> due_now(Connection& db, std::string_view course_id,
                                  std::string_view today) {
  for (auto& appointment : schedule::agenda(db, today)) {
    if (appointment.course_id == course_id && appointment.local_date == today &&
        appointment.disposition == schedule::Disposition::Due) {
      return std::move(appointment);
    }
  }
  return std::nullopt;
}

/// A start that names no appointment, such as Learn now, is for the class's that is due.
std::optional<Occurrence> find_appointment(Connection& db, std::string_view course_id,
                                           const Occasion& asked) {
  if (asked.occurrence_id) return schedule::get(db, *asked.occurrence_id);
  if (asked.slot_id) return schedule::today_for_rule(db, *asked.slot_id, asked.service_date);
  return due_now(db, course_id, asked.service_date);
}

}  // namespace

std::optional<Occurrence> appointment_to_start(Connection& db, std::string_view course_id,
                                               const Occasion& asked, Instant now) {
  if (!has_enabled_schedule(db, course_id)) {
    throw Refusal("Add a study time in this class's Schedule tab before starting it.");
  }
  refresh_day(db, asked.service_date, now);

  auto appointment = find_appointment(db, course_id, asked);
  if (!appointment) return std::nullopt;
  schedule::require_class(*appointment, course_id);
  if (!can_take_lesson(db, *appointment, now)) {
    throw Refusal("This appointment was already started or resolved.");
  }
  return appointment;
}

Session plan_start(Connection& db, std::string_view course_id, Occasion asked,
                   const std::optional<Occurrence>& appointment, Instant now) {
  if (appointment) {
    asked.occurrence_id = appointment->id;
    // A block's first lesson has used the study time up.
    if (is_started(*appointment)) asked.slot_id.reset();
  }
  Session session = subjects::plan_lesson(db, course_id, asked, now);
  take_appointment(db, session, appointment, now);
  return session;
}

std::optional<Session> resume_lesson(Connection& db, std::string_view course_id,
                                     std::string_view today, Instant now) {
  auto session = subjects::resumable(db, course_id);
  if (!session || awaits_lesson(session->status)) return std::nullopt;
  // A lesson that waited, paused, through its study time takes it as the learner resumes it.
  refresh_day(db, today, now);
  take_appointment(db, *session, due_now(db, course_id, today), now);
  return session;
}

Session open_review(Connection& db, std::string_view course_id,
                    std::optional<std::string_view> block_id, std::string_view today, Instant now) {
  const Session planned =
      subjects::engineering::plan_review(db, program_row(db, course_id), today, now);
  Session review = subjects::engineering::prepare_review(db, planned.id, now);
  if (block_id) {
    schedule::continue_block(db, *block_id, course_id, schedule::study_ref(review.id), now);
  }
  return review;
}

}  // namespace reva::classroom
