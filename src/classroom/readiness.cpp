#include "classroom/readiness.hpp"

#include "base/lists.hpp"
#include "base/log.hpp"
#include "domain/schedule/daily_pass.hpp"
#include "domain/sessions/leases.hpp"
#include "storage/config.hpp"
#include "storage/setup.hpp"

namespace reva::readiness {
namespace {

namespace schedule = domain::schedule;
namespace sessions = domain::sessions;

constexpr std::chrono::minutes lead_time{20};
constexpr std::string_view refusal_prefix = "preparation_refused:";

std::string refusal_key(std::string_view occurrence_id) {
  return fmt::format("{}{}", refusal_prefix, occurrence_id);
}

struct OpenSession {
  std::string id;
  sessions::Status status{};
  std::optional<sessions::PreparationStatus> job_status;
  std::optional<std::string> job_error;
  std::optional<std::int64_t> lease_expires_at;
};
BOOST_DESCRIBE_STRUCT(OpenSession, (), (id, status, job_status, job_error, lease_expires_at))

constexpr std::string_view open_sessions = R"sql(
    SELECT s.id, s.status, j.status, j.error, j.lease_expires_at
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

/// Another open lesson of the class than `own`, which may be empty.
bool class_has_open_lesson(Connection& db, std::string_view course_id, std::string_view own) {
  return db.exists(
      fmt::format("{} AND json_extract(s.context_json, '$.course.course_id') = ?1 AND s.id <> ?2",
                  open_sessions),
      course_id, own);
}

/// A job without a row is queued.
OccurrenceReadiness readiness_of(const OpenSession& session, Instant now) {
  if (!awaits_lesson(session.status)) {
    return {.session_id = session.id,
            .underway = session.status != sessions::Status::Ready,
            .readiness = Readiness::Ready};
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
          .readiness = preparing ? Readiness::Preparing : Readiness::Unprepared};
}

std::optional<OccurrenceReadiness> refused(Connection& db, std::string_view occurrence_id) {
  return db::get_config(db, refusal_key(occurrence_id)).transform([](std::string reason) {
    return OccurrenceReadiness{.error = std::move(reason), .readiness = Readiness::Failed};
  });
}

/// A refusal is forgotten once its appointment has left the day's agenda.
void forget_other_refusals(Connection& db, const std::vector<schedule::Occurrence>& day) {
  const auto keys =
      db.all<std::string>("SELECT key FROM config WHERE key GLOB ?1", refusal_key("*"));
  for (const auto& key : keys) {
    const auto occurrence_id = key.substr(refusal_prefix.size());
    if (!lists::contains(day, occurrence_id, &schedule::Occurrence::id)) {
      db::remove_config(db, key);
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
      return readiness_of(own, now);
    });
    if (!read) read = refused(db, occurrence_id);
    if (!read) read = OccurrenceReadiness{.readiness = Readiness::Unprepared};
    if (read->readiness == Readiness::Unprepared &&
        class_has_open_lesson(db, course_id, read->session_id)) {
      read->readiness = Readiness::LessonOpen;
    }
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
  if (!taken || readiness_of(*taken, now).readiness != Readiness::Unprepared) return std::nullopt;
  return taken->id;
}

void record_refusal(Connection& db, std::string_view occurrence_id, std::string_view reason) {
  db::set_config(db, refusal_key(occurrence_id), reason);
}

std::vector<Wanting> wanting_preparation(Connection& db, std::string_view today, Instant now) {
  // Until setup is finished the desk answers no appointments, and starts no tutor for one.
  if (!db::set_up(db) || schedule::is_paused(db)) return {};
  const auto day = schedule::refresh_day(db, today, now);
  forget_other_refusals(db, day);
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
