/*
 * Moves finished days of the earlier routine into study sessions, in a single transaction opened
 * by apply. Import::run inspects the old tables, and settle sorts each day into already imported,
 * open, retained with its reasons, or moved. move writes the session's rows and ends with a
 * crosswalk entry, which already_moved looks for on the next run, so repeating the import does not
 * move a day twice. An exception on any day leaves apply before the commit.
 */
#include "legacy/import.hpp"

#include <memory>

#include "base/crypto.hpp"
#include "domain/sessions/leases.hpp"
#include "domain/sessions/transitions.hpp"
#include "legacy/documents.hpp"
#include "storage/config.hpp"
#include "storage/migrations.hpp"

namespace reva::storage::primary_import {
namespace {

namespace sessions = domain::sessions;
using domain::enrollment::CourseSnapshot;
using domain::enrollment::FocusPolicy;
using sessions::Disposition;
using sessions::PreparationStatus;
using sessions::Status;

constexpr std::size_t id_digits = 32;

// An empty optional equals neither text, so an unset level gives Advisory, as does any unknown
// word.
FocusPolicy focus_policy_for(const std::optional<std::string>& kiosk_level) {
  if (kiosk_level == "hard") return FocusPolicy::Strict;
  return kiosk_level == "firm" ? FocusPolicy::Focused : FocusPolicy::Advisory;
}

/// Derived, not drawn, so that a day gets the same ids whichever run moves it.
std::string lesson_id_of(const PrimaryRecord& record) {
  // Hashes the session id, whereas the plan's request key uses the same prefix with the service
  // date. The result is "lesson-" and 32 hex digits, 39 characters in all. Changing the prefix or
  // the length would give a day a different id.
  return "lesson-" + crypto::sha256_hex("legacy-primary:" + record.session_id).substr(0, id_digits);
}

std::shared_ptr<const CourseSnapshot> snapshot_or_null(std::string_view course_id) {
  try {
    // A course whose snapshot cannot be loaded must not stop the run, so the exception becomes
    // null and settle retains that day as MissingCourseSnapshot. Exceptions not derived from
    // runtime_error still get through.
    return domain::enrollment::course_snapshot(course_id);
  } catch (const std::runtime_error&) {
    return nullptr;
  }
}

/// One run of the import.
class Import {
 public:
  // The instant is formatted once, so the crosswalk rows, the provenance and the pause and resume
  // of the set-aside session carry the same stamp.
  Import(Connection& db, Instant now)
      : db_(db),
        tables_(db),
        focus_policy_(focus_policy_for(db::get_config(db, "kiosk_level"))),
        now_(now),
        stamp_(time::rfc3339_millis(now)) {}

  ImportSummary run() {
    const auto records = inspect(tables_);
    // Only one session can be active, and every completed day passes through that status.
    const auto set_aside = sessions::active_session_id(db_);
    // Pausing comes before the loop and resuming after it; otherwise the first completed day would
    // meet a second active session. With no active session both steps are skipped.
    if (set_aside) sessions::move_to(db_, *set_aside, Status::Paused, stamp_);
    ImportSummary summary;
    for (const auto& record : records) settle(record, summary);
    if (set_aside) sessions::move_to(db_, *set_aside, Status::Active, stamp_);
    return summary;
  }

 private:
  void settle(const PrimaryRecord& record, ImportSummary& summary) {
    // The order of these branches decides how a day is counted: a day already moved is not judged
    // again, and an open day is not reported as retained even if it has reasons. focus.value() is
    // reached only for a finished day without reasons, and it throws if the focus is empty.
    if (already_moved(record)) {
      ++summary.already_imported;
    } else if (!record.finished()) {
      ++summary.open;
    } else if (!record.reasons.empty()) {
      summary.retained.push_back({record.service_date, record.status, record.reasons});
    } else if (const auto snapshot = snapshot_or_null(record.focus.value())) {
      // This reads the whole database, so it waits until there is a day to move.
      if (summary.imported.empty()) {
        migrations::integrity_check(db_, migrations::ForeignKeys::Checked);
      }
      summary.imported.push_back(move(record, *snapshot));
    } else {
      summary.retained.push_back(
          {record.service_date, record.status, {RecoveryReason::MissingCourseSnapshot}});
    }
  }

  bool already_moved(const PrimaryRecord& record) {
    // The table name and key must match what move inserts, or imported days would be taken for new
    // ones.
    return db_.exists(
        "SELECT 1 FROM legacy_crosswalk WHERE legacy_table = 'primary_import' AND legacy_key = ?1",
        record.service_date);
  }

  /// Leaves the rows that studying the day as a session would have left.
  ImportedSession move(const PrimaryRecord& record, const CourseSnapshot& snapshot) {
    const std::string& id = record.session_id;
    const bool completed = record.completed();
    const auto started_at = record.day->text("started_at").value_or(record.service_date);
    // Unlike the start, which falls back to the service date, the finish has no substitute:
    // value() throws when it is missing.
    const auto finished_at = record.day->text("completed_at").value();
    const auto request = plan_of(record, snapshot.reference, focus_policy_);
    const auto work = saved_work_of(record);

    domain::enrollment::store_snapshot(db_, snapshot, now_);
    // The fingerprint of the planned request is reused for the preparation job below, which ties
    // the job to this exact plan.
    const auto fingerprint = sessions::insert_planned(
        db_, id, request, sessions::daily_routine_context(request), started_at);
    db_.run("INSERT INTO study_checkpoints (session_id, body_json, updated_at) VALUES (?1, ?2, ?3)",
            id, json::write(work), finished_at);
    // No preparation runs here; the row records how it would have ended. A completed day is Ready
    // after 1 attempt, a skipped one Cancelled after 0.
    db_.run(R"sql(
        INSERT INTO study_preparation_jobs
          (session_id, request_fingerprint, status, attempts, updated_at)
        VALUES (?1, ?2, ?3, ?4, ?5))sql",
            id, fingerprint, completed ? PreparationStatus::Ready : PreparationStatus::Cancelled,
            completed ? 1 : 0, started_at);

    ImportedSession moved{record.service_date, id,
                          completed ? Disposition::Completed : Disposition::Skipped};
    // This must precede store_result, because a completed day has to become active before it can
    // be closed. A skipped day goes straight to its result and has no lesson version.
    if (completed) moved.lesson_version_id = teach(record, started_at, finished_at);
    sessions::store_result(db_, {.session_id = id,
                                 .disposition = moved.disposition,
                                 .checkpoint = work,
                                 .outcome = outcome_of(record),
                                 .finished_at = finished_at});
    // Written after the day's other rows and committed with them, so a day is marked as moved only
    // if its session was stored too.
    db_.run(R"sql(
        INSERT INTO legacy_crosswalk (legacy_table, legacy_key, entity_kind, entity_id, imported_at)
        VALUES ('primary_import', ?1, 'study_session', ?2, ?3))sql",
            record.service_date, id, stamp_);
    return moved;
  }

  /// Gives the session its lesson and makes it active, by the only steps the database allows.
  std::string teach(const PrimaryRecord& record, std::string_view started_at,
                    std::string_view finished_at) {
    const std::string& id = record.session_id;
    std::string lesson_id = lesson_id_of(record);
    // The lesson has to exist before it can be bound, and it is bound between Preparing and
    // Active. The lesson carries the day's start time, the status changes its finish time.
    sessions::store_lesson(db_, id, lesson_id, json::write(lesson_of(tables_, record, stamp_)),
                           started_at);
    sessions::move_to(db_, id, Status::Preparing, finished_at);
    sessions::bind_lesson(db_, id, lesson_id, finished_at);
    sessions::move_to(db_, id, Status::Active, finished_at);
    return lesson_id;
  }

  Connection& db_;
  LegacyTables tables_;
  FocusPolicy focus_policy_;
  Instant now_;
  std::string stamp_;
};

}  // namespace

ImportSummary apply(Connection& db, Instant now) {
  // An outer transaction could still roll back after this function had reported success, so it
  // insists on owning the commit.
  if (db.in_transaction()) throw Refusal("The primary import needs its own transaction.");
  Transaction write{db};
  // Checked inside the transaction and before Import is constructed, so the old tables are not
  // read under a schema that was refused.
  require_known_schema(db);
  ImportSummary summary = Import{db, now}.run();
  write.commit();
  return summary;
}

}  // namespace reva::storage::primary_import
