#include "classroom/readiness.hpp"

#include "base/lists.hpp"
#include "base/log.hpp"
#include "domain/schedule/daily_pass.hpp"
#include "domain/sessions/leases.hpp"
#include "storage/config.hpp"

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
};
BOOST_DESCRIBE_STRUCT(OpenSession, (), (id, status, job_status, job_error))

constexpr std::string_view open_sessions = R"sql(
    SELECT s.id, s.status, j.status, j.error
    FROM study_sessions s LEFT JOIN study_preparation_jobs j ON j.session_id = s.id
    WHERE s.status NOT IN ('completed', 'skipped'))sql";

std::optional<OpenSession> own_session(Connection& db, std::string_view occurrence_id) {
  return db.first<OpenSession>(
      fmt::format("{} AND json_extract(s.context_json, '$.selection.occurrence_id') = ?1 "
                  "ORDER BY s.created_at DESC LIMIT 1",
                  open_sessions),
      occurrence_id);
}

bool class_has_open_lesson(Connection& db, std::string_view course_id) {
  return db.exists(
      fmt::format("{} AND json_extract(s.context_json, '$.course.course_id') = ?1", open_sessions),
      course_id);
}

OccurrenceReadiness readiness_of(const OpenSession& session) {
  if (!awaits_lesson(session.status)) {
    return {.session_id = session.id,
            .underway = session.status != sessions::Status::Ready,
            .readiness = Readiness::Ready};
  }
  if (session.job_status == sessions::PreparationStatus::Failed) {
    return {.session_id = session.id, .error = session.job_error, .readiness = Readiness::Failed};
  }
  return {.session_id = session.id, .readiness = Readiness::Preparing};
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
                                                  std::string_view course_id) {
  // An alarm must ring even when this cannot be read.
  std::optional<OccurrenceReadiness> found;
  log::on_failure(log::Level::Debug, "a lesson's readiness could not be read", [&] {
    found = own_session(db, occurrence_id).transform(readiness_of);
    if (!found) found = refused(db, occurrence_id);
    if (!found) {
      found = OccurrenceReadiness{.readiness = class_has_open_lesson(db, course_id)
                                                   ? Readiness::LessonOpen
                                                   : Readiness::Unprepared};
    }
  });
  return found;
}

bool awaits_preparation(Connection& db, std::string_view occurrence_id,
                        std::string_view course_id) {
  bool awaits = false;
  log::on_failure(log::Level::Debug, "a lesson's readiness could not be read", [&] {
    awaits = !own_session(db, occurrence_id) && !refused(db, occurrence_id) &&
             !class_has_open_lesson(db, course_id);
  });
  return awaits;
}

void record_refusal(Connection& db, std::string_view occurrence_id, std::string_view reason) {
  db::set_config(db, refusal_key(occurrence_id), reason);
}

std::vector<Wanting> wanting_preparation(Connection& db, std::string_view today, Instant now) {
  if (schedule::is_paused(db)) return {};
  const auto day = schedule::refresh_day(db, today, now);
  forget_other_refusals(db, day);
  std::vector<Wanting> wanting;
  for (const auto& appointment : day) {
    if (appointment.pending() && is_near(appointment, now) &&
        awaits_preparation(db, appointment.id, appointment.course_id)) {
      wanting.push_back({appointment.id, appointment.course_id});
    }
  }
  return wanting;
}

}  // namespace reva::readiness
