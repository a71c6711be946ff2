#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "domain/assessments/records.hpp"
#include "domain/enrollment/drafts.hpp"
#include "domain/placement/bank.hpp"

/// How a placement check is tied to its draft.
namespace reva::domain::placement {

/// The context of a check's attempt: all that it needs, so that no later change can alter it.
struct Frozen {
  enrollment::EnrollmentDraft draft;
  Bank bank;
  std::string bank_fingerprint;
};
BOOST_DESCRIBE_STRUCT(Frozen, (), (draft, bank, bank_fingerprint))

Frozen context(const assessments::Attempt& attempt);

assessments::Owner owner(std::string_view draft_id);
std::optional<assessments::Attempt> find_attempt(Connection& db, std::string_view draft_id);
/// The same, refusing when there is none.
assessments::Attempt latest(Connection& db, std::string_view draft_id);

/// The draft, if it is pending, at this revision and on the course's current snapshot.
enrollment::EnrollmentDraft checked_draft(Connection& db, std::string_view draft_id,
                                          std::uint32_t expected_revision);

/// Whether the draft, its course and its bank are still what the check froze.
bool matches_draft(const enrollment::EnrollmentDraft& draft, const Frozen& frozen);

}  // namespace reva::domain::placement
