/*
 * Moves a study session through activation, pausing, saved work and its one final result. Each
 * change reads the session, compares the revision the caller last saw, and writes in a single
 * transaction, so a stale page is refused rather than overwriting newer work. A call repeated
 * after its reply was lost is recognised first and answered with the stored state. The session and
 * its checkpoint have separate revisions, and finishing checks both.
 */
#include "domain/sessions/lifecycle.hpp"

#include <algorithm>
#include <utility>

#include "base/lists.hpp"
#include "domain/sessions/transitions.hpp"

namespace reva::domain::sessions {
namespace {

// These limits count bytes, and a value equal to its limit passes.
constexpr std::size_t max_anchor_bytes = 300;
constexpr std::uint32_t max_reading_offset = 1'000'000;
constexpr std::size_t max_work_entries = 64;
constexpr std::size_t max_work_key_bytes = 200;
/// Work is read again inside results and replies, which must stay within the reader's own limit.
constexpr std::size_t max_work_depth = json::max_depth / 2;
// Measured on the whole body as written JSON, on top of the limits on its parts.
constexpr std::size_t max_checkpoint_bytes = 2 * 1024 * 1024;
constexpr std::size_t max_outcome_bytes = 2 * 1024 * 1024;

/// Whether `revision` is the expected one, or the one that the caller's own write made of it.
bool current_or_next(std::uint32_t revision, std::uint32_t expected) {
  // The sum is made in 64 bits: in 32, an expected 4294967295 would wrap to 0 and match a revision
  // of 0. With 4 expected, a revision of 4 or 5 passes and 6 does not.
  return revision == expected || revision == std::uint64_t{expected} + 1;
}

// Stricter than `current_or_next`: a caller that is about to write must name the exact revision.
// Repeats have to be answered before this is called.
void require_revision(const Session& session, std::uint32_t expected) {
  if (session.revision != expected) {
    throw Refusal("The session changed. Reload its current state before continuing.");
  }
}

// `levels` is how many containers may be nested. With 1, a list of numbers passes and a list of
// lists does not; with 0, even an empty list is too deep. The descent stops at the limit, however
// deep the value goes.
bool deeper_than(const Json& value, std::size_t levels) {
  if (!value.is_structured()) return false;
  return levels == 0 || std::ranges::any_of(value, [&](const Json& inner) {
           return deeper_than(inner, levels - 1);
         });
}

// The stage must be one that this session's own context lists. A missing anchor counts as empty,
// but an empty work key is refused.
bool within_limits(const CheckpointBody& body, const Context& context) {
  const auto valid_entry = [](const auto& entry) {
    return !entry.first.empty() && entry.first.size() <= max_work_key_bytes &&
           !deeper_than(entry.second, max_work_depth);
  };
  return lists::contains(context.stages, body.stage) &&
         body.reading.anchor.value_or("").size() <= max_anchor_bytes &&
         body.reading.offset <= max_reading_offset && body.work.size() <= max_work_entries &&
         std::ranges::all_of(body.work, valid_entry);
}

// A skip is allowed from any unfinished status. A completion needs the session active and its
// saved checkpoint at feedback, so a paused session must be activated before it can be completed.
void require_finishable(const Session& session, std::uint32_t checkpoint_revision,
                        Disposition disposition) {
  if (is_finished(session.status) || session.checkpoint.revision != checkpoint_revision) {
    throw Refusal("The saved session work changed before submission.");
  }
  const bool at_feedback =
      session.status == Status::Active && session.checkpoint.body.stage == Stage::Feedback;
  if (disposition == Disposition::Completed && !at_feedback) {
    throw Refusal("Reach feedback in the active session before completing it.");
  }
}

/// A skip abandons the session's open assessment; a completion must have closed it.
void settle_assessment(Connection& db, std::string_view id, Disposition disposition,
                       std::string_view at) {
  const auto abandoned = db.run(R"sql(
      UPDATE assessment_attempts SET status = 'abandoned', finished_at = ?2
      WHERE owner_kind = 'study_session' AND owner_key = ?1 AND status = 'active')sql",
                                id, at);
  // The update has already run here, so this relies on the throw leaving `finish` before its
  // commit.
  if (abandoned > 0 && disposition == Disposition::Completed) {
    throw Refusal("Finish the current assessment before completing the session.");
  }
}

// Clearing the token makes a lease that is still writing fail `require_lease`. A ready job is left
// alone, so a repeated publish of its lesson is still recognised.
void cancel_preparation(Connection& db, std::string_view id, std::string_view at) {
  db.run(R"sql(
      UPDATE study_preparation_jobs
      SET status = 'cancelled', lease_token = NULL, lease_expires_at = NULL, updated_at = ?2
      WHERE session_id = ?1 AND status <> 'ready')sql",
         id, at);
}

}  // namespace

Session activate_inner(Connection& db, std::string_view id, std::uint32_t expected_revision,
                       Instant now, bool native_focus) {
  Transaction write{db};
  Session session = get(db, id);
  // Answers a repeated activation. If the first call made revision 4 into 5, the retry still says
  // 4 and would be refused by `require_revision` below.
  if (session.status == Status::Active && current_or_next(session.revision, expected_revision)) {
    return session;
  }
  require_revision(session, expected_revision);
  if (session.status != Status::Ready && session.status != Status::Paused) {
    throw Refusal("Only a ready or paused session can be activated.");
  }
  // Only the advisory policy goes without native focus; for any other, the caller must pass
  // `native_focus`.
  if (session.context.focus_policy != enrollment::FocusPolicy::Advisory && !native_focus) {
    throw Refusal("Focused study needs the native focus coordinator before activation.");
  }

  const std::string stamp = time::rfc3339_millis(now);
  // The other session is paused first and in the same transaction, so the two are never active
  // together. It cannot be this one, which is ready or paused here.
  if (const auto other = active_session_id(db)) move_to(db, *other, Status::Paused, stamp);
  move_to(db, id, Status::Active, stamp);
  write.commit();
  return get(db, id);
}

Session pause(Connection& db, std::string_view id, std::uint32_t expected_revision, Instant now) {
  Transaction write{db};
  Session session = get(db, id);
  // As in activation, the repeat is answered before the exact revision is asked for.
  if (session.status == Status::Paused && current_or_next(session.revision, expected_revision)) {
    return session;
  }
  require_revision(session, expected_revision);
  if (session.status != Status::Active) throw Refusal("Only the active session can be paused.");

  move_to(db, id, Status::Paused, time::rfc3339_millis(now));
  write.commit();
  return get(db, id);
}

Checkpoint save_checkpoint(Connection& db, std::string_view id, std::uint32_t expected_revision,
                           const CheckpointBody& body, Instant now) {
  Transaction write{db};
  const Session session = get(db, id);
  // Activity is not required: work can be saved in a paused session too. The expected revision is
  // the checkpoint's, so a pause between two edits does not by itself make the second one stale.
  if (awaits_lesson(session.status) || is_finished(session.status)) {
    throw Refusal("This session is not editable.");
  }
  const std::string body_json = json::write(body);
  if (!within_limits(body, session.context) || body_json.size() > max_checkpoint_bytes) {
    throw Refusal("Invalid session checkpoint.");
  }
  const Checkpoint& stored = session.checkpoint;
  // Compares the written JSON. With 5 stored, a repeat that expects 4 gets the stored checkpoint
  // if the body is the same, and is refused below if it differs. Saving unchanged work does not
  // raise the revision.
  if (current_or_next(stored.revision, expected_revision) &&
      json::write(stored.body) == body_json) {
    return stored;
  }
  if (stored.revision != expected_revision) {
    throw Refusal("Saved work changed. Reload it before retrying this edit.");
  }

  db.run(R"sql(
      UPDATE study_checkpoints SET body_json = ?2, revision = revision + 1, updated_at = ?3
      WHERE session_id = ?1)sql",
         id, body_json, time::rfc3339_millis(now));
  // Read back before the commit: work that cannot be read again must never be kept.
  Checkpoint saved = get(db, id).checkpoint;
  write.commit();
  return saved;
}

SessionResult finish(Connection& db, std::string_view id, std::uint32_t expected_revision,
                     std::uint32_t expected_checkpoint_revision, Disposition disposition,
                     Instant now, const FinishingStep& step) {
  Transaction write{db};
  // Comes first because a finished session would fail the checks below. A repeat must agree on
  // disposition and checkpoint revision; it gets the stored outcome, and `step` does not run
  // again.
  if (auto stored = result(db, id)) {
    if (stored->disposition != disposition ||
        stored->checkpoint_revision != expected_checkpoint_revision) {
      throw Refusal("This session already has a different immutable result.");
    }
    return std::move(*stored);
  }
  const Session session = get(db, id);
  require_revision(session, expected_revision);
  require_finishable(session, expected_checkpoint_revision, disposition);

  // Runs inside the open transaction, so what it writes through `db` is committed with the result
  // or not at all. It must open no assessment that it leaves active, or a completion is refused
  // below.
  const Json outcome = step(db);
  if (!outcome.is_object() || json::write(outcome).size() > max_outcome_bytes) {
    throw Refusal("Invalid session result.");
  }
  const std::string stamp = time::rfc3339_millis(now);
  // Follows `step`, so an assessment that the step closes no longer counts as active.
  settle_assessment(db, id, disposition, stamp);
  // The checkpoint is the one read before `step` ran, whose revision was checked against the
  // caller's.
  store_result(db, {.session_id = session.id,
                    .disposition = disposition,
                    .checkpoint_revision = session.checkpoint.revision,
                    .checkpoint = session.checkpoint.body,
                    .outcome = outcome,
                    .finished_at = stamp});
  cancel_preparation(db, id, stamp);

  auto stored = result(db, id);
  if (!stored) throw Refusal("Session result is missing.");
  write.commit();
  return std::move(*stored);
}

// The column numbers follow the SELECT in `result`; change the two together.
SessionResult SessionResult::from_row(const db::Row& row) {
  return {.session_id = row.get<std::string>(0),
          .disposition = row.get<Disposition>(1),
          .checkpoint_revision = row.get<std::uint32_t>(2),
          .checkpoint = row.get<db::JsonText<CheckpointBody>>(3).value,
          .outcome = row.get<db::JsonText<Json>>(4).value,
          .finished_at = row.get<std::string>(5)};
}

std::optional<SessionResult> result(Connection& db, std::string_view id) {
  return db.first<SessionResult>(R"sql(
      SELECT session_id, disposition, checkpoint_revision, checkpoint_json, outcome_json,
             finished_at
      FROM study_results WHERE session_id = ?1)sql",
                                 id);
}

// Opens no transaction of its own. The row and the session's final status belong together, so the
// caller must hold one around both writes.
void store_result(Connection& db, const SessionResult& result) {
  db.run(R"sql(
      INSERT INTO study_results
        (session_id, disposition, checkpoint_revision, checkpoint_json, outcome_json, finished_at)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6))sql",
         result.session_id, result.disposition, result.checkpoint_revision,
         json::write(result.checkpoint), json::write(result.outcome), result.finished_at);
  const bool completed = result.disposition == Disposition::Completed;
  move_to(db, result.session_id, completed ? Status::Completed : Status::Skipped,
          result.finished_at);
}

}  // namespace reva::domain::sessions
