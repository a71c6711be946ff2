#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "domain/sessions/leases.hpp"
#include "generation/profile.hpp"
#include "subjects/check.hpp"

namespace reva::subjects {

using domain::sessions::PreparationLease;

/// Takes the right to write the session's lesson, also after an earlier try failed. Nothing when
/// the lesson is already there; a finished session, or one that is being prepared, is refused.
std::optional<PreparationLease> claim(Connection& db, std::string_view session_id, Instant now);

/// Runs everything that follows a claim, up to and including the publishing. Whatever `steps`
/// throws is recorded on the job before it passes on, so that the learner can try again at once.
void under_lease(Connection& db, const PreparationLease& lease, const std::function<void()>& steps);
/// The same for steps that lock the database themselves, around an agent's run.
void under_lease(db::Database& database, const PreparationLease& lease,
                 const std::function<void()>& steps);

/// Makes the lesson its session's for good, and freezes its check.
void publish_with_check(Connection& db, const PreparationLease& lease,
                        const domain::sessions::PreparedLesson& lesson, CheckDefinition check,
                        Instant now);

/// Fails the job with as much of the text as it can hold. A lease that is gone changes nothing.
void record_failure(Connection& db, const PreparationLease& lease, std::string_view failure);

/// The tutor that the session was planned with, its calls recorded under the session.
generator::GenerationProfile lesson_profile(const Session& session,
                                            const classroom::ProgramRow& program);

}  // namespace reva::subjects
