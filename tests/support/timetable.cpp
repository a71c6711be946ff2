/*
 * Builds study times and sessions directly on the domain functions, with the time handed in by the
 * test. For the schedule, a test opens `study_database`, adds study times and runs `daily_pass`.
 * For lessons, it passes what `lesson_request` returns to `ready_session` or `checked_lesson`. The
 * state they share is the database behind the connection.
 */
#include "support/timetable.hpp"

#include "classroom/study_times.hpp"
#include "domain/assessments/engine.hpp"
#include "domain/schedule/daily_pass.hpp"
#include "domain/sessions/leases.hpp"
#include "storage/setup.hpp"
#include "subjects/engineering/lesson.hpp"
#include "support/database.hpp"
#include "support/enrolment.hpp"

namespace reva::test {
namespace {

namespace sessions = domain::sessions;

// An update that matches no row changes nothing, so the class has to exist before this is called.
void activate_class(Connection& db, std::string_view course_id) {
  db.run("UPDATE classes SET status = 'active' WHERE course_id = ?1", course_id);
}

}  // namespace

Instant utc(std::string_view time) {
  // "2026-03-02T09:00" has one colon and becomes "2026-03-02T09:00:00Z", while
  // "2026-03-02T09:00:30" has two and gains only the "Z".
  const bool has_seconds = std::ranges::count(time, ':') == 2;
  return time::parse_rfc3339(fmt::format("{}{}Z", time, has_seconds ? "" : ":00")).value();
}

Connection study_database() {
  Connection db = seeded_database();
  db::mark_set_up(db);
  add_programs(db);
  return db;
}

std::int64_t add_study_time(Connection& db, std::string_view subject_id, std::string_view start,
                            std::int64_t minutes, const classroom::Weekdays& weekdays) {
  const auto [hour, minute] = classroom::parse_clock(start).value();
  classroom::UpsertClassroomSlotInput input{.subject_id = std::string{subject_id},
                                            .hour = hour,
                                            .minute = minute,
                                            .weekdays = weekdays,
                                            .enabled = true};
  // Each chosen day gets its own entry: weekdays 1 and 3 with 45 minutes set `durations` for 1 and
  // 3, and no other day.
  for (const auto day : weekdays) input.durations[day] = minutes;
  const std::int64_t id = classroom::upsert_slot(db, input);
  db.run("UPDATE classroom_programs SET enabled = 1 WHERE subject_id = ?1", subject_id);
  activate_class(db, subject_id);
  return id;
}

std::vector<domain::schedule::Occurrence> daily_pass(Connection& db, std::string_view time,
                                                     const char* zone) {
  // The day is taken from the local time, not from UTC: at 23:30 UTC on 2 March it is already 3
  // March in Tokyo.
  const time::Zone place{zone};
  return domain::schedule::materialize(db, place, utc(time),
                                       time::date_of(place.to_local(utc(time))),
                                       domain::schedule::is_paused(db));
}

sessions::PlanSession lesson_request(Connection& db, std::string_view course_id,
                                     std::string_view request_key, const Json& selection) {
  using enum sessions::Stage;
  // A course that already has a path keeps it, so several requests for one course share a class.
  // Enrolment comes before the activation, which needs the class's row.
  auto path = domain::classes::current_path(db, course_id);
  if (!path) path = enrol(db, course_id);
  activate_class(db, course_id);
  return {.request_key = std::string{request_key},
          .owner = sessions::ClassOwner{path->reference},
          .kind = sessions::SessionKind::Lesson,
          .stages = {Learn, Check, Feedback},
          .selection = selection};
}

sessions::Session ready_session(Connection& db, const sessions::PlanSession& request, Instant now,
                                const Json& body) {
  // The steps must run in this order: publishing needs the lease, and the lease needs the planned
  // session. The session is read again at the end, since the one that `plan` returned predates the
  // publication.
  const std::string id = sessions::plan(db, request, now).id;
  const auto lease = sessions::claim_preparation(db, id, now, sessions::longest_lease);
  sessions::publish_preparation(db, lease.value(), {"A lesson", body, Json::object()}, now);
  return sessions::get(db, id);
}

sessions::Session checked_lesson(Connection& db, const sessions::PlanSession& request,
                                 Instant now) {
  const classroom::StoredQuestion question{
      .id = 1, .prompt = "What does a closure keep?", .choices = {"Its scope", "Nothing"}};
  const classroom::StoredEngineeringLesson lesson{
      .concept_id = 1, .markdown = "## Closures", .questions = {question}, .source = "claude"};
  // The session comes first because the check names its id as owner. The same question goes into
  // the lesson and, under its id "1", into the check.
  auto ready = ready_session(db, request, now, json::to_value(lesson));
  domain::assessments::start(db, {domain::assessments::OwnerKind::StudySession, ready.id},
                             domain::assessments::Purpose::ExitCheck, Json::object(), "v1",
                             {{"1", json::to_value(question)}}, now);
  // This was read before the check began; a test that needs the session's later state has to fetch
  // it again.
  return ready;
}

}  // namespace reva::test
