/*
 * Reads and saves enrolment drafts, guarding them against lost updates. A save is first checked
 * against the course as it is now; then one transaction finds the draft, compares its contents and
 * revision, stores the course snapshot and writes the row. Reading a draft joins the snapshot
 * table for the course version, so the snapshot has to be stored before the draft can be read
 * back.
 */
#include "domain/enrollment/drafts.hpp"

#include "base/crypto.hpp"
#include "domain/enrollment/validation.hpp"
#include "storage/gone.hpp"

namespace reva::domain::enrollment {
namespace {

/// The pending draft that a save is meant for, unless it makes a new one.
std::optional<EnrollmentDraft> draft_to_change(Connection& db, const SaveEnrollmentDraft& input) {
  if (!input.id) {
    // A pending draft is looked up even without an id, so that repeating an identical first save
    // succeeds and a differing one is refused by save_draft instead of making a second draft.
    auto pending = draft_for_course(db, input.course.course_id);
    if (!pending && input.expected_revision) throw Refusal("a new draft has no prior revision");
    return pending;
  }
  EnrollmentDraft draft = existing_draft(db, *input.id);
  if (draft.course.course_id != input.course.course_id || draft.status != DraftStatus::Draft) {
    throw Refusal("this draft cannot be changed for that course");
  }
  return draft;
}

}  // namespace

EnrollmentDraft EnrollmentDraft::from_row(const db::Row& row) {
  EnrollmentDraft draft;
  db::JsonText<EnrollmentConfiguration> configuration;
  // The order must match the columns selected in read_draft.
  row.read(draft.id, draft.course.course_id, draft.course.version, draft.course.fingerprint,
           configuration, draft.status, draft.revision, draft.accepted_class_id, draft.created_at,
           draft.updated_at);
  draft.configuration = std::move(configuration.value);
  return draft;
}

std::optional<EnrollmentDraft> read_draft(Connection& db, std::string_view draft_id) {
  return db.first<EnrollmentDraft>(R"sql(
      SELECT d.id, d.course_id, s.version, d.course_snapshot_fingerprint, d.configuration_json,
             d.status, d.revision, d.accepted_class_id, d.created_at, d.updated_at
      FROM enrollment_drafts d
      JOIN course_snapshots s ON s.fingerprint = d.course_snapshot_fingerprint WHERE d.id = ?1)sql",
                                   draft_id);
}

EnrollmentDraft existing_draft(Connection& db, std::string_view draft_id) {
  auto draft = read_draft(db, draft_id);
  if (!draft) throw db::enrolment_gone();
  return std::move(*draft);
}

std::optional<EnrollmentDraft> draft_for_course(Connection& db, std::string_view course_id) {
  const auto id = db.first<std::string>(
      "SELECT id FROM enrollment_drafts WHERE course_id = ?1 AND status = 'draft'",
      known_course(course_id).course_id);
  return id ? read_draft(db, *id) : std::nullopt;
}

EnrollmentDraft save_draft(Connection& db, const SaveEnrollmentDraft& input, Instant now) {
  const EnrollmentOptions offered = options(input.course.course_id);
  // The reference includes the fingerprint, so a changed curriculum is noticed even where the
  // version stayed the same.
  if (input.course != offered.course) {
    throw Refusal("curriculum changed; reload course options before saving this draft");
  }
  validate_configuration(input.configuration, offered);

  // Opened before the draft is read, so that the revision compared below and the update belong to
  // one transaction.
  Transaction write{db};
  const auto stored = draft_to_change(db, input);
  if (stored) {
    // Comes before the revision check, which lets a repeated request succeed with a stale
    // revision.
    if (stored->course == input.course && stored->configuration == input.configuration) {
      return *stored;
    }
    // With revision 3 stored, a save expecting 3 goes through and leaves 4; one expecting 2, or
    // naming no revision or no id, is refused.
    if (!input.id || input.expected_revision != stored->revision) {
      throw Refusal("enrollment draft changed; reload it before saving");
    }
  }

  store_snapshot(db, *course_snapshot(input.course.course_id), now);
  const std::string id = stored ? stored->id : crypto::identifier("draft");
  // A new id is inserted at revision 1. An existing one keeps its created_at and its course, which
  // draft_to_change has already matched to the input.
  db.run(R"sql(
      INSERT INTO enrollment_drafts(id, course_id, course_snapshot_fingerprint, configuration_json,
                                    revision, created_at, updated_at)
      VALUES (?1, ?2, ?3, ?4, 1, ?5, ?5)
      ON CONFLICT(id) DO UPDATE SET course_snapshot_fingerprint = ?3, configuration_json = ?4,
                                    revision = revision + 1, updated_at = ?5)sql",
         id, input.course.course_id, input.course.fingerprint, json::write(input.configuration),
         time::rfc3339(now));
  // Read back so that the result has the revision and status as the database holds them.
  EnrollmentDraft saved = existing_draft(db, id);
  write.commit();
  return saved;
}

}  // namespace reva::domain::enrollment
