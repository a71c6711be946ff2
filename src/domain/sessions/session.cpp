/*
 * Plans study sessions and reads them back. `plan` checks the form of a request, then works in one
 * transaction: it looks for an earlier use of the request key, refuses an owner whose work is
 * unfinished, resolves the context, and writes the session, its first checkpoint and its queued
 * preparation job. Whole sessions are read through a single joined query, whose columns
 * `Session::from_row` takes by position. Until its lesson is written, a class session can still
 * have the tutor in its stored context replaced.
 */
#include "domain/sessions/session.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

#include "agents/runner_id.hpp"
#include "base/crypto.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "domain/classes/tutor.hpp"
#include "domain/programs/pace.hpp"
#include "domain/sessions/leases.hpp"
#include "storage/gone.hpp"

namespace reva::domain::sessions {
namespace {

// The order of the columns is the order in which `Session::from_row` reads them, so change both
// together. The inner join gives no row for a session whose checkpoint is missing, which is why
// `get` looks at `study_sessions` again before it calls a lesson gone.
constexpr std::string_view session_by_id = R"sql(
    SELECT s.id, s.context_json, s.status, s.revision, s.lesson_version_id, s.created_at,
           s.updated_at, s.finished_at, c.revision, c.body_json, c.updated_at
    FROM study_sessions s JOIN study_checkpoints c ON c.session_id = s.id
    WHERE s.id = ?1)sql";

constexpr std::size_t max_request_key_bytes = 200;
// Measured on the written JSON, not on the values in it: a text of exactly 262144 bytes still
// passes.
constexpr std::size_t max_selection_bytes = 256 * 1024;

// The defaults describe a daily routine. Its key is the same for every service date, so an
// unfinished routine of one day also blocks planning the next day's.
struct OwnerColumns {
  std::string kind = "daily_routine";
  std::string key = "daily-routine";
  std::optional<std::string> class_id;
  std::optional<std::string> path_revision_id;
};

// A class is keyed by its id alone, with the path revision in a column of its own. That is how
// `resumable` finds a session planned on an earlier path.
OwnerColumns columns_of(const PlanOwner& owner) {
  const auto* of_class = std::get_if<ClassOwner>(&owner);
  if (!of_class) return {};
  const auto& path = of_class->path;
  return {"class", path.class_id, path.class_id, path.path_revision_id};
}

void check_request(const PlanSession& request) {
  if (text::is_blank(request.request_key) || request.request_key.size() > max_request_key_bytes ||
      !request.selection.is_object() ||
      json::write(request.selection).size() > max_selection_bytes) {
    throw Refusal("Invalid session preparation request.");
  }
  const auto& stages = request.stages;
  // The empty list is ruled out first, because `back` needs an element. The search then looks for
  // a neighbour pair whose first stage is not before the second, by the declared order of `Stage`:
  // Recall, Practice, Feedback (0, 2, 4) has none and passes, while Recall, Recall or Check,
  // Practice (3, 2) is refused.
  if (stages.empty() || stages.back() != Stage::Feedback ||
      std::ranges::adjacent_find(stages, std::greater_equal{}) != stages.end() ||
      (request.kind == SessionKind::Retrieval && lists::contains(stages, Stage::Learn))) {
    throw Refusal("Choose ordered, distinct learning stages ending in feedback.");
  }
}

// Makes planning repeatable: the same key with an equal request gives the stored session in
// whatever status it now has, finished ones included. The whole request is compared, so a key
// cannot be reused for another owner, stage list or selection.
std::optional<Session> already_planned(Connection& db, const PlanSession& request) {
  const auto stored = db.first<std::pair<std::string, db::JsonText<PlanSession>>>(
      "SELECT id, request_json FROM study_sessions WHERE request_key = ?1", request.request_key);
  if (!stored) return std::nullopt;
  if (!json::same(stored->second.value, request)) {
    throw Refusal("This request key already belongs to a different lesson selection.");
  }
  return get(db, stored->first);
}

Context class_context(Connection& db, const classes::PathReference& path,
                      const PlanSession& request) {
  using Text = std::string;
  // The columns bind by position, and the first four are all text, so swapping two of them in the
  // query would still compile.
  const auto [course_id, version, fingerprint, path_revision_id, status, configuration] =
      db.one<std::tuple<Text, Text, Text, Text, classes::ClassStatus, Text>>(R"sql(
          SELECT c.course_id, s.version, s.fingerprint, c.active_path_revision_id, c.status,
                 c.configuration_json
          FROM classes c JOIN course_snapshots s ON s.fingerprint = c.course_snapshot_fingerprint
          WHERE c.id = ?1)sql",
                                                                             path.class_id);
  if (status != classes::ClassStatus::Active) {
    throw Refusal("Reactivate the class before planning new work.");
  }
  // The request carries the path its caller saw. Both the snapshot and the path revision must
  // still be the class's own, or the selection could come from a path that was replaced.
  if (fingerprint != path.course_snapshot_fingerprint ||
      path_revision_id != path.path_revision_id) {
    throw Refusal("The personal path changed. Select the next lesson from the current path.");
  }
  const auto settings = db::from_json<enrollment::EnrollmentConfiguration>(configuration);
  // The tutor is asked for by course and not taken from the class's settings; `follow_class_tutor`
  // asks the same function later, so both agree on the source.
  return {.owner = request.owner,
          .course = {course_id, version, fingerprint},
          .tutor = classes::next_lesson_tutor(db, course_id),
          .focus_policy = settings.focus_policy,
          .goal = settings.goal,
          .pace = settings.pace,
          .kind = request.kind,
          .stages = request.stages,
          .selection = request.selection};
}

Context owner_context(Connection& db, const PlanSession& request) {
  if (const auto* owner = std::get_if<ClassOwner>(&request.owner)) {
    return class_context(db, owner->path, request);
  }
  // Only the date is checked here. The routine's course, tutor and pace pass through
  // `resolve_context`, like those of a class.
  if (!time::parse_date(std::get<DailyRoutineOwner>(request.owner).service_date)) {
    throw Refusal("Invalid daily routine date.");
  }
  return daily_routine_context(request);
}

bool valid_pace(const enrollment::StudyPace& pace) {
  return classroom::valid_session_minutes(pace.session_minutes) &&
         (!pace.weekly_minutes || classroom::valid_weekly_minutes(*pace.weekly_minutes));
}

/// Also keeps the course snapshot that the context names.
Context resolve_context(Connection& db, const PlanSession& request, Instant now) {
  Context context = owner_context(db, request);
  const auto snapshot = enrollment::course_snapshot(context.course.course_id);
  // Compares the whole reference with the current course. A class still bound to an older snapshot
  // is therefore refused here, even when its path is the active one.
  if (snapshot->reference != context.course) {
    throw Refusal("The curriculum changed. Review the current course before starting new work.");
  }
  if (!agents::parse_runner(context.tutor.provider) || !agents::valid_model(context.tutor.model)) {
    throw Refusal("Choose a valid runner and model before preparing a lesson.");
  }
  if (!valid_pace(context.pace)) throw Refusal("Choose a valid session duration and weekly pace.");
  // Comes after every check, so a refused request stores no snapshot, and before the session's
  // row, which names the snapshot by its fingerprint.
  enrollment::store_snapshot(db, *snapshot, now);
  return context;
}

}  // namespace

Session Session::from_row(const db::Row& row) {
  Session session;
  db::JsonText<Context> context;
  db::JsonText<CheckpointBody> body;
  // The row holds two revisions and two update times: the session's come first, the checkpoint's
  // after `finished_at`.
  row.read(session.id, context, session.status, session.revision, session.lesson_version_id,
           session.created_at, session.updated_at, session.finished_at, session.checkpoint.revision,
           body, session.checkpoint.updated_at);
  session.context = std::move(context.value);
  session.checkpoint.body = std::move(body.value);
  return session;
}

Session get(Connection& db, std::string_view id) {
  if (auto found = find(db, id)) return std::move(*found);
  // A session without its saved work is damage, not a lesson that left the desk.
  if (db.exists("SELECT 1 FROM study_sessions WHERE id = ?1", id)) {
    throw Refusal("This lesson's saved work is missing from this desk.");
  }
  throw db::lesson_gone();
}

std::optional<Session> find(Connection& db, std::string_view id) {
  return db.first<Session>(session_by_id, id);
}

std::optional<Session> resumable(Connection& db, const PlanOwner& owner) {
  const OwnerColumns columns = columns_of(owner);
  // The two statuses written out here must stay the ones that `is_finished` accepts.
  const auto id = db.first<std::string>(R"sql(
      SELECT id FROM study_sessions
      WHERE owner_kind = ?1 AND owner_key = ?2 AND status NOT IN ('completed', 'skipped'))sql",
                                        columns.kind, columns.key);
  if (!id) return std::nullopt;
  // Read through `get` and not `find`, so an unfinished session without its checkpoint is refused
  // aloud instead of looking like an owner who is free to plan.
  return get(db, *id);
}

std::optional<std::string> active_session_id(Connection& db) {
  return db.first<std::string>("SELECT id FROM study_sessions WHERE status = 'active'");
}

// Trusts the status it is given and queries only for the awaited start. A paused session that a
// start awaits counts; a completed one does not, even if it is still awaited.
bool in_learners_hands(Connection& db, std::string_view session_id, Status status, Instant now) {
  if (status == Status::Active) return true;
  // A lesson that a start writes or opens is the learner's until that start has opened it.
  return !is_finished(status) && is_awaited(db, session_id, now);
}

// The request must have a daily routine owner: for a class owner `std::get` throws.
Context daily_routine_context(const PlanSession& request) {
  const auto& owner = std::get<DailyRoutineOwner>(request.owner);
  return {.owner = owner,
          .course = owner.course,
          .tutor = owner.tutor,
          .focus_policy = owner.focus_policy,
          .goal = owner.goal,
          .pace = owner.pace,
          .kind = request.kind,
          .stages = request.stages,
          .selection = request.selection};
}

std::string insert_planned(Connection& db, std::string_view id, const PlanSession& request,
                           const Context& context, std::string_view created_at) {
  const OwnerColumns owner = columns_of(request.owner);
  // Written once and used twice, so that the fingerprint returned is that of the very text stored
  // in the row.
  const std::string context_json = json::write(context);
  db.run(R"sql(
      INSERT INTO study_sessions
        (id, request_key, request_json, owner_kind, owner_key, class_id,
         course_snapshot_fingerprint, path_revision_id, context_json, status, created_at,
         updated_at)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 'planned', ?10, ?10))sql",
         id, request.request_key, json::write(request), owner.kind, owner.key, owner.class_id,
         context.course.fingerprint, owner.path_revision_id, context_json, created_at);
  return crypto::sha256_hex(context_json);
}

void follow_class_tutor(Connection& db, std::string_view session_id) {
  auto session = get(db, session_id);
  if (!awaits_lesson(session.status) ||
      !std::holds_alternative<ClassOwner>(session.context.owner)) {
    return;
  }
  auto tutor = classes::next_lesson_tutor(db, session.context.course.course_id);
  // An unchanged tutor costs no write.
  if (tutor == session.context.tutor) return;
  session.context.tutor = std::move(tutor);
  // Leaves `revision` and `updated_at` alone, so a revision that a caller read before the tutor
  // changed still matches.
  db.run("UPDATE study_sessions SET context_json = ?2 WHERE id = ?1", session_id,
         json::write(session.context));
}

Session plan(Connection& db, const PlanSession& request, Instant now) {
  check_request(request);

  Transaction write{db};
  // Must come before the search for unfinished work. A repeated request would otherwise find the
  // session it planned itself and be refused.
  if (auto session = already_planned(db, request)) return std::move(*session);
  if (resumable(db, request.owner)) {
    throw Refusal(
        "This owner already has saved work. Resume or explicitly skip that session first.");
  }
  const Context context = resolve_context(db, request, now);

  const std::string id = crypto::identifier("study");
  const std::string stamp = time::rfc3339_millis(now);
  const std::string fingerprint = insert_planned(db, id, request, context, stamp);
  // Saved work starts at the session's first stage, which `check_request` has shown to exist. All
  // three rows carry the same time.
  db.run("INSERT INTO study_checkpoints (session_id, body_json, updated_at) VALUES (?1, ?2, ?3)",
         id, json::write(CheckpointBody{.stage = request.stages.front()}), stamp);
  db.run(R"sql(
      INSERT INTO study_preparation_jobs (session_id, request_fingerprint, status, updated_at)
      VALUES (?1, ?2, 'queued', ?3))sql",
         id, fingerprint, stamp);
  // Read back before the commit, so the result includes what the table filled in, such as the
  // revision, and a failed read leaves nothing planned.
  Session session = get(db, id);
  write.commit();
  return session;
}

}  // namespace reva::domain::sessions
