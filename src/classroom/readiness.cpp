#include "classroom/readiness.hpp"

#include <algorithm>
#include <array>

#include "base/lists.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "domain/schedule/claims.hpp"
#include "domain/schedule/daily_pass.hpp"
#include "domain/sessions/leases.hpp"
#include "domain/sessions/session.hpp"
#include "storage/config.hpp"
#include "storage/setting_values.hpp"
#include "storage/setup.hpp"

namespace reva::readiness {
namespace {

namespace schedule = domain::schedule;
namespace sessions = domain::sessions;

constexpr std::chrono::minutes lead_time{20};
const auto refusal_prefix =
    db::Setting::prefix("preparation_refused:", db::Archived::Carried, db::values::text);
const db::Setting& taken_up_prefix = schedule::kept_lessons;
/// What is kept for an appointment while it is on the day's agenda.
const std::array kept_prefixes{&refusal_prefix, &taken_up_prefix};

std::string key_of(const db::Setting& prefix, std::string_view occurrence_id) {
  return prefix.key(occurrence_id);
}

struct OpenSession {
  std::string id;
  sessions::Status status{};
  std::optional<sessions::PreparationStatus> job_status;
  std::optional<std::string> job_error;
  std::optional<std::int64_t> lease_expires_at;
  std::optional<std::uint32_t> attempts;
};
BOOST_DESCRIBE_STRUCT(OpenSession, (),
                      (id, status, job_status, job_error, lease_expires_at, attempts))

constexpr std::string_view open_sessions = R"sql(
    SELECT s.id, s.status, j.status, j.error, j.lease_expires_at, j.attempts
    FROM study_sessions s LEFT JOIN study_preparation_jobs j ON j.session_id = s.id
    WHERE s.status NOT IN ('completed', 'skipped'))sql";

std::optional<OpenSession> open_session(Connection& db, std::string_view session_id) {
  return db.first<OpenSession>(fmt::format("{} AND s.id = ?1", open_sessions), session_id);
}

std::optional<OpenSession> own_session(Connection& db, std::string_view occurrence_id) {
  return db.first<OpenSession>(
      fmt::format("{} AND json_extract(s.context_json, '$.selection.occurrence_id') = ?1 "
                  "ORDER BY s.created_at DESC LIMIT 1",
                  open_sessions),
      occurrence_id);
}

bool in_learners_hands(Connection& db, const OpenSession& session, Instant now) {
  return sessions::in_learners_hands(db, session.id, session.status, now);
}

/// The class's open lesson, which a start of the class opens where its appointment has no lesson
/// of its own: the one in the learner's hands, or else the newest.
std::optional<OpenSession> class_lesson(Connection& db, std::string_view course_id, Instant now) {
  const auto open = db.all<OpenSession>(
      fmt::format("{} AND json_extract(s.context_json, '$.course.course_id') = ?1 "
                  "ORDER BY s.created_at DESC",
                  open_sessions),
      course_id);
  const auto held = std::ranges::find_if(
      open, [&](const OpenSession& session) { return in_learners_hands(db, session, now); });
  if (held != open.end()) return *held;
  if (open.empty()) return std::nullopt;
  return open.front();
}

/// A job without a row is queued. A lesson the learner left waits for them, and starting the class
/// resumes it.
OccurrenceReadiness readiness_of(Connection& db, const OpenSession& session, Instant now) {
  const bool in_hand = in_learners_hands(db, session, now);
  if (!awaits_lesson(session.status)) {
    return {.session_id = session.id,
            .underway = in_hand,
            .readiness = session.status == sessions::Status::Paused ? Readiness::LessonOpen
                                                                    : Readiness::Ready};
  }
  const sessions::Preparation job{
      .status = session.job_status.value_or(sessions::PreparationStatus::Queued),
      .lease_expires_at = session.lease_expires_at};
  if (job.status == sessions::PreparationStatus::Failed) {
    return {.session_id = session.id, .error = session.job_error, .readiness = Readiness::Failed};
  }
  // A session planned by a run that ended before its tutor started or while it wrote, or restored
  // from an archive, waits for a preparation as an appointment without one does.
  const bool preparing = sessions::is_being_prepared(job, now);
  return {.session_id = session.id,
          .underway = in_hand,
          .readiness = preparing ? Readiness::Preparing : Readiness::Unprepared};
}

bool taken_up_ahead(Connection& db, std::string_view occurrence_id, std::string_view session_id) {
  return schedule::is_kept_lesson(db, occurrence_id, session_id);
}

/// The class's lesson is the appointment's to wait for. One whose writing failed before preparing
/// ahead took it up for this appointment, or before it held the appointment, as a Learn now's
/// may, is written again for it as any lesson is, once, and while its tries stay below those after
/// which a start is left to retry.
OccurrenceReadiness readiness_for(Connection& db, const OpenSession& lesson,
                                  std::string_view occurrence_id, Instant now) {
  auto read = readiness_of(db, lesson, now);
  const bool written_again = read.readiness == Readiness::Failed &&
                             !taken_up_ahead(db, occurrence_id, lesson.id) &&
                             lesson.attempts.value_or(0) < sessions::cut_off_tries;
  if (written_again) {
    read.readiness = Readiness::Unprepared;
    read.error.reset();
  }
  return read;
}

std::optional<OccurrenceReadiness> refused(Connection& db, std::string_view occurrence_id) {
  return db::get_config(db, key_of(refusal_prefix, occurrence_id))
      .transform([](std::string reason) {
        return OccurrenceReadiness{.error = std::move(reason), .readiness = Readiness::Failed};
      });
}

/// What was kept for an appointment is forgotten once it has left the day's agenda.
void forget_others(Connection& db, const std::vector<schedule::Occurrence>& day) {
  for (const auto* prefix : kept_prefixes) {
    const auto keys =
        db.all<std::string>("SELECT key FROM config WHERE key GLOB ?1", key_of(*prefix, "*"));
    for (const auto& key : keys) {
      const auto occurrence_id = key.substr(prefix->name().size());
      if (!lists::contains(day, occurrence_id, &schedule::Occurrence::id)) {
        db::remove_config(db, key);
      }
    }
  }
}

bool is_near(const schedule::Occurrence& appointment, Instant now) {
  const auto fires_at = time::parse_rfc3339(appointment.fires_at);
  return fires_at && *fires_at <= now + lead_time;
}

}  // namespace

std::optional<OccurrenceReadiness> for_occurrence(Connection& db, std::string_view occurrence_id,
                                                  std::string_view course_id, Instant now) {
  // An alarm must ring even when this cannot be read.
  std::optional<OccurrenceReadiness> found;
  log::on_failure(log::Level::Debug, "a lesson's readiness could not be read", [&] {
    auto read = own_session(db, occurrence_id).transform([&](const OpenSession& own) {
      return readiness_of(db, own, now);
    });
    if (!read) {
      read = class_lesson(db, course_id, now).transform([&](const OpenSession& lesson) {
        return readiness_for(db, lesson, occurrence_id, now);
      });
    }
    if (!read) read = refused(db, occurrence_id);
    if (!read) read = OccurrenceReadiness{.readiness = Readiness::Unprepared};
    found = std::move(read);
  });
  return found;
}

bool awaits_preparation(Connection& db, std::string_view occurrence_id, std::string_view course_id,
                        Instant now) {
  const auto found = for_occurrence(db, occurrence_id, course_id, now);
  return found && found->readiness == Readiness::Unprepared;
}

std::optional<std::string> taken_lesson_awaiting(Connection& db,
                                                 const schedule::Occurrence& appointment,
                                                 Instant now) {
  if (appointment.disposition != schedule::Disposition::Started) return std::nullopt;
  const auto taken =
      schedule::study_session_of(appointment).and_then([&](const std::string& session_id) {
        return open_session(db, session_id);
      });
  if (!taken || readiness_of(db, *taken, now).readiness != Readiness::Unprepared) {
    return std::nullopt;
  }
  return taken->id;
}

void record_refusal(Connection& db, std::string_view occurrence_id, std::string_view reason) {
  // The planner's words quote what came from outside; one of them that does not is kept quoted.
  const auto kept = refusal_prefix.holds(reason) ? std::string{reason} : text::quoted(reason);
  db::set_config(db, key_of(refusal_prefix, occurrence_id), kept);
}

void record_taken_up(Connection& db, std::string_view occurrence_id, std::string_view session_id) {
  schedule::keep_lesson(db, occurrence_id, session_id);
}

std::vector<Wanting> wanting_preparation(Connection& db, std::string_view today, Instant now) {
  // Until setup is finished the desk answers no appointments, and starts no tutor for one.
  if (!db::set_up(db) || schedule::is_paused(db)) return {};
  const auto day = schedule::refresh_day(db, today, now);
  forget_others(db, day);
  std::vector<Wanting> wanting;
  for (const auto& appointment : day) {
    const bool waits = appointment.pending() && is_near(appointment, now) &&
                       awaits_preparation(db, appointment.id, appointment.course_id, now);
    if (waits || taken_lesson_awaiting(db, appointment, now)) {
      wanting.push_back({appointment.id, appointment.course_id});
    }
  }
  return wanting;
}

}  // namespace reva::readiness
