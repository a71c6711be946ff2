/*
 * Finds the diagnostic attempt that belongs to an enrollment draft and tells whether draft, course
 * and bank still agree with it. Attempts are keyed by the draft's id through `owner`, and
 * `context` reads back what was frozen at the start. `checked_draft` guards a new check by
 * refusing, while `matches_draft` merely reports on an existing one.
 */
#include "domain/placement/attempt.hpp"

#include "domain/assessments/engine.hpp"
#include "storage/error.hpp"

namespace reva::domain::placement {
namespace {

using enrollment::DraftStatus;
using enrollment::EnrollmentDraft;

bool is_on_current_snapshot(const EnrollmentDraft& draft) {
  return enrollment::course_snapshot(draft.course.course_id)->reference == draft.course;
}

bool is_current_bank(const Frozen& frozen) {
  try {
    // Loads and validates the bank as it is now, so a single changed question gives another digest
    // and the answer is false.
    return digest(bank(frozen.draft.course.course_id)) == frozen.bank_fingerprint;
  } catch (const Refusal&) {
    // Voiding a question leaves the bank too small to use. An open check must outlive that.
    return false;
  }
}

}  // namespace

Frozen context(const assessments::Attempt& attempt) {
  return db::from_value<Frozen>(attempt.context);
}

assessments::Owner owner(std::string_view draft_id) {
  return {assessments::OwnerKind::EnrollmentDraft, std::string{draft_id}};
}

std::optional<assessments::Attempt> find_attempt(Connection& db, std::string_view draft_id) {
  auto attempt = assessments::latest(db, owner(draft_id), assessments::Purpose::Diagnostic);
  // Callers take the first and last round without testing, so an attempt without rounds is refused
  // here.
  if (attempt && attempt->rounds.empty()) throw Refusal("diagnostic has no round");
  return attempt;
}

assessments::Attempt latest(Connection& db, std::string_view draft_id) {
  // A draft that a restore replaced has no check to start either.
  auto attempt = find_attempt(db, enrollment::existing_draft(db, draft_id).id);
  if (!attempt) throw Refusal("start a diagnostic first");
  return std::move(*attempt);
}

EnrollmentDraft checked_draft(Connection& db, std::string_view draft_id,
                              std::uint32_t expected_revision) {
  EnrollmentDraft draft = enrollment::existing_draft(db, draft_id);
  // The revision shows whether the caller has seen the latest saved setup.
  if (draft.status != DraftStatus::Draft || draft.revision != expected_revision) {
    throw Refusal("setup changed; save and reload the current draft");
  }
  if (!is_on_current_snapshot(draft)) {
    throw Refusal("curriculum changed; update the setup before continuing");
  }
  return draft;
}

bool matches_draft(const EnrollmentDraft& draft, const Frozen& frozen) {
  // The tests stop at the first mismatch, so the bank is loaded and hashed only while the draft
  // and its snapshot still agree.
  return draft.status == DraftStatus::Draft && draft == frozen.draft &&
         is_on_current_snapshot(draft) && is_current_bank(frozen);
}

}  // namespace reva::domain::placement
