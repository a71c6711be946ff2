/*
 * Runs the lease protocol for writing one session's lesson. Claiming puts the job in `running`
 * under a new token, and publishing or failing must present that token while the lease lasts;
 * either one ends the lease and keeps its token as `finished_token`. A failed job goes back to
 * `queued` through a retry, and start-up queues or fails what was left running. Beside the job
 * row, a config entry for the session records which token, or which start, the learner waits for.
 * The functions that change a job check its state and write it in one transaction, so their order
 * inside it matters.
 */
#include "domain/sessions/leases.hpp"

#include <utility>

#include "base/crypto.hpp"
#include "base/text.hpp"
#include "domain/sessions/session.hpp"
#include "domain/sessions/transitions.hpp"
#include "storage/config.hpp"
#include "storage/setting_values.hpp"

namespace reva::domain::sessions {
namespace {

// Measured on the written JSON of the whole lesson, not on its body alone.
constexpr std::size_t max_lesson_bytes = 8 * 1024 * 1024;
/// A start waiting for this desk's preparation job, whose lease no archive carries.
const auto awaited_prefix =
    db::Setting::prefix("awaited_lesson:", db::Archived::DeskOwn, db::values::line);
/// The mark of a start that took the lesson's appointment before any lease of its own.
constexpr std::string_view start_mark = "start";

std::string awaited_key(std::string_view session_id) { return awaited_prefix.key(session_id); }

// A run's failure keeps its lease's token, and the start's failure has none to keep.
constexpr std::string_view preparation_row = R"sql(
    SELECT status, attempts, error, lease_expires_at, status = 'failed' AND finished_token IS NULL
    FROM study_preparation_jobs WHERE session_id = ?1)sql";

// Both bounds are allowed: 10 and 3600 seconds pass, 9 and 3601 are refused. The result is in
// milliseconds, so a lease of 600 seconds ends 600,000 after `now`.
std::int64_t lease_expiry(Instant now, std::chrono::seconds length) {
  if (length < shortest_lease || length > longest_lease) {
    throw Refusal("Preparation leases must last between 10 and 3600 seconds.");
  }
  return time::epoch_millis(now + length);
}

// A running job whose lease has ended can be taken over without a retry. A failed one cannot:
// `retry_preparation` must queue it first. Ready and cancelled jobs are not claimable.
bool claimable(const Preparation& job, Instant now) {
  if (job.status == PreparationStatus::Queued) return true;
  return job.status == PreparationStatus::Running && !is_being_prepared(job, now);
}

/// Ends the lease. Its token is kept, to recognise a publish that is repeated.
void release(Connection& db, const PreparationLease& lease, PreparationStatus status,
             std::optional<std::string_view> error, Instant now) {
  // The row is matched by session alone, so a caller must have passed `require_lease` in the same
  // transaction, or it would end somebody else's lease.
  db.run(R"sql(
      UPDATE study_preparation_jobs
      SET status = ?2, lease_token = NULL, lease_expires_at = NULL, finished_token = ?3,
          error = ?4, updated_at = ?5
      WHERE session_id = ?1)sql",
         lease.session_id, status, lease.lease_token, error, time::rfc3339_millis(now));
}

// Looks at the kept token and not at any expiry, which is why a repeated publish is recognised
// long after the lease has ended.
bool has_published(Connection& db, const PreparationLease& lease) {
  return db.exists(R"sql(
      SELECT 1 FROM study_preparation_jobs
      WHERE session_id = ?1 AND status = 'ready' AND finished_token = ?2
        AND request_fingerprint = ?3)sql",
                   lease.session_id, lease.lease_token, lease.request_fingerprint);
}

// Returns the exact text that is stored and hashed, so a repeated publish must write to the same
// bytes to count as the same lesson. The title limit counts bytes, not characters.
std::string checked_content(const PreparedLesson& prepared) {
  std::string content = json::write(prepared);
  if (text::is_blank(prepared.title) || prepared.title.size() > max_lesson_title_bytes ||
      !prepared.body.is_object() || !prepared.provenance.is_object() ||
      content.size() > max_lesson_bytes) {
    throw Refusal("Invalid prepared lesson payload.");
  }
  return content;
}

LessonVersion published_lesson(Connection& db, std::string_view session_id) {
  auto version = lesson(db, session_id);
  if (!version) throw Refusal("Prepared lesson is missing.");
  return std::move(*version);
}

}  // namespace

// The column numbers follow the SELECT in `lesson`; change the two together.
LessonVersion LessonVersion::from_row(const db::Row& row) {
  return {row.get<std::string>(0), row.get<db::JsonText<PreparedLesson>>(1).value,
          row.get<std::string>(2)};
}

// An absent expiry compares as less than any number, so a running job without one counts as not
// being prepared. A lease has ended in the very millisecond of its expiry.
bool is_being_prepared(const Preparation& job, Instant now) {
  return job.status == PreparationStatus::Running && job.lease_expires_at > time::epoch_millis(now);
}

Preparation preparation(Connection& db, std::string_view session_id) {
  return db.one<Preparation>(preparation_row, session_id);
}

std::optional<Preparation> find_preparation(Connection& db, std::string_view session_id) {
  return db.first<Preparation>(preparation_row, session_id);
}

// The join also asks that the version belong to this session, so a pointer to another session's
// version gives nothing, as an empty pointer does.
std::optional<LessonVersion> lesson(Connection& db, std::string_view session_id) {
  return db.first<LessonVersion>(R"sql(
      SELECT v.id, v.content_json, v.fingerprint
      FROM study_sessions s
      JOIN lesson_versions v ON v.id = s.lesson_version_id AND v.session_id = s.id
      WHERE s.id = ?1)sql",
                                 session_id);
}

std::optional<PreparationLease> claim_preparation(Connection& db, std::string_view session_id,
                                                  Instant now, std::chrono::seconds length) {
  // A bad length is refused before the transaction is opened.
  const std::int64_t expires_at = lease_expiry(now, length);

  Transaction write{db};
  if (!awaits_lesson(get(db, session_id).status) || !claimable(preparation(db, session_id), now)) {
    return std::nullopt;
  }
  // Comes before the fingerprint is read, so that the lease carries the one the job holds after
  // this call. `require_lease` compares it again at publishing.
  follow_class_tutor(db, session_id);
  const PreparationLease lease{
      .session_id = std::string{session_id},
      .lease_token = crypto::identifier("lease"),
      .request_fingerprint = db.one<std::string>(
          "SELECT request_fingerprint FROM study_preparation_jobs WHERE session_id = ?1",
          session_id),
      .lease_expires_at = expires_at};
  const std::string stamp = time::rfc3339_millis(now);
  // The new token overwrites the old one, so a slower writer whose lease was taken over no longer
  // passes `require_lease`. Each claim counts as an attempt, takeovers included.
  db.run(R"sql(
      UPDATE study_preparation_jobs
      SET status = 'running', attempts = attempts + 1, lease_token = ?2, lease_expires_at = ?3,
          finished_token = NULL, error = NULL, updated_at = ?4
      WHERE session_id = ?1)sql",
         session_id, lease.lease_token, expires_at, stamp);
  // `require_lease` accepts a lease only while its session is `preparing`.
  move_to(db, session_id, Status::Preparing, stamp);
  write.commit();
  return lease;
}

void require_lease(Connection& db, const PreparationLease& lease, Instant now) {
  // Every condition must hold at once. A lease that expires at 5000 still passes at 4999 and is
  // refused at 5000, and a session that was skipped in the meantime refuses it however long it had
  // left.
  const bool live = db.exists(R"sql(
      SELECT 1 FROM study_preparation_jobs j JOIN study_sessions s ON s.id = j.session_id
      WHERE s.id = ?1 AND s.status = 'preparing' AND j.status = 'running' AND j.lease_token = ?2
        AND j.request_fingerprint = ?3 AND j.lease_expires_at > ?4)sql",
                              lease.session_id, lease.lease_token, lease.request_fingerprint,
                              time::epoch_millis(now));
  if (!live) {
    throw Refusal(
        "This preparation lease expired or was replaced; its result cannot be published.");
  }
}

LessonVersion publish_preparation(Connection& db, const PreparationLease& lease,
                                  const PreparedLesson& prepared, Instant now) {
  const std::string content = checked_content(prepared);

  Transaction write{db};
  // Must come before `require_lease`: the first publish cleared `lease_token`, so a repeat would
  // be refused there. The repeat writes nothing and therefore returns without a commit.
  if (has_published(db, lease)) {
    LessonVersion stored = published_lesson(db, lease.session_id);
    if (stored.fingerprint != crypto::sha256_hex(content)) {
      throw Refusal("This lease already published a different immutable lesson.");
    }
    return stored;
  }
  require_lease(db, lease, now);
  const std::string lesson_id = crypto::identifier("lesson");
  const std::string stamp = time::rfc3339_millis(now);
  store_lesson(db, lease.session_id, lesson_id, content, stamp);
  bind_lesson(db, lease.session_id, lesson_id, stamp);
  release(db, lease, PreparationStatus::Ready, std::nullopt, now);
  // Read back before the commit, so that a lesson that cannot be found through its session refuses
  // the publish.
  LessonVersion version = published_lesson(db, lease.session_id);
  write.commit();
  return version;
}

void fail_preparation(Connection& db, const PreparationLease& lease, std::string_view error,
                      Instant now) {
  if (text::is_blank(error) || error.size() > max_preparation_error_bytes) {
    throw Refusal("Provide a bounded, nonempty preparation error.");
  }
  Transaction write{db};
  require_lease(db, lease, now);
  // The session itself stays `preparing`, which is the status that `retry_preparation` asks for.
  release(db, lease, PreparationStatus::Failed, error, now);
  write.commit();
}

void retry_preparation(Connection& db, std::string_view session_id, Instant now) {
  Transaction write{db};
  if (get(db, session_id).status != Status::Preparing) {
    throw Refusal("This session has no failed preparation to retry.");
  }
  const PreparationStatus status = preparation(db, session_id).status;
  // A second retry finds the job queued already and succeeds without a change.
  if (status == PreparationStatus::Queued) return;
  // This refuses a running job even when its lease has ended, since `claim_preparation` can take
  // that one over directly.
  if (status != PreparationStatus::Failed) {
    throw Refusal("Preparation is already running or finished.");
  }
  // `attempts` is not reset. A job that failed at 5 attempts is claimed next as its sixth, and if
  // the desk ends during that run, the next start fails it again at once.
  db.run(R"sql(
      UPDATE study_preparation_jobs
      SET status = 'queued', error = NULL, finished_token = NULL, updated_at = ?2
      WHERE session_id = ?1)sql",
         session_id, time::rfc3339_millis(now));
  write.commit();
}

void mark_awaited(Connection& db, const PreparationLease& lease) {
  db::set_config(db, awaited_key(lease.session_id), lease.lease_token);
}

void forget_awaited(Connection& db, std::string_view session_id) {
  db::remove_config(db, awaited_key(session_id));
}

bool await_preparation(Connection& db, std::string_view session_id, Instant now) {
  // Only a live lease is joined. With none, no mark is written and the caller learns that nothing
  // is being written.
  const auto token = db.first<std::string>(R"sql(
      SELECT lease_token FROM study_preparation_jobs
      WHERE session_id = ?1 AND status = 'running' AND lease_expires_at > ?2)sql",
                                           session_id, time::epoch_millis(now));
  if (token) db::set_config(db, awaited_key(session_id), *token);
  return token.has_value();
}

void await_start(Connection& db, std::string_view session_id) {
  db::set_config(db, awaited_key(session_id), start_mark);
}

bool is_awaited(Connection& db, std::string_view session_id, Instant now) {
  const auto token = db::get_config(db, awaited_key(session_id));
  // This mark names no lease, so it holds for any job that has not failed, even one still queued
  // or a session without a job row.
  if (token == start_mark) {
    return !db.exists(
        "SELECT 1 FROM study_preparation_jobs WHERE session_id = ?1 AND status = 'failed'",
        session_id);
  }
  // The token moves from `lease_token` to `finished_token` when the lesson is published, so one
  // mark holds through the writing and after it. After a failure the token is kept too, but the
  // status matches neither branch.
  return token && db.exists(R"sql(
      SELECT 1 FROM study_preparation_jobs
      WHERE session_id = ?1
        AND ((status = 'running' AND lease_token = ?2 AND lease_expires_at > ?3)
             OR (status = 'ready' AND finished_token = ?2)))sql",
                            session_id, *token, time::epoch_millis(now));
}

// Expiry is not looked at: a lease with minutes left is ended like the others. The job claimed for
// the fourth time is queued again, and the one claimed for the fifth is failed. Its empty
// `finished_token` is what `preparation_row` reads as `cut_off`.
std::int64_t requeue_orphaned_preparations(Connection& db, Instant now) {
  // The starts that waited for them ended with the run.
  db.run("DELETE FROM config WHERE key GLOB ?1", awaited_prefix.key("*"));
  // A preparation that was running each time the desk ended may be what ends it: after a few
  // tries it waits for the learner's start rather than run at every start.
  db.run(R"sql(
      UPDATE study_preparation_jobs
      SET status = 'failed', lease_token = NULL, lease_expires_at = NULL, finished_token = NULL,
          error = ?1, updated_at = ?2
      WHERE status = 'running' AND attempts >= ?3)sql",
         fmt::format("The desk closed while it prepared this lesson, {} times. Start again to "
                     "retry it.",
                     cut_off_tries),
         time::rfc3339_millis(now), cut_off_tries);
  // Takes whatever is still running, so it must follow the update above; run first, it would queue
  // the worn-out jobs as well.
  return db.run(R"sql(
      UPDATE study_preparation_jobs
      SET status = 'queued', lease_token = NULL, lease_expires_at = NULL, finished_token = NULL,
          error = NULL, updated_at = ?1
      WHERE status = 'running')sql",
                time::rfc3339_millis(now));
}

}  // namespace reva::domain::sessions
