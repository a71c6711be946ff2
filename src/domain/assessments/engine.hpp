#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/time.hpp"
#include "domain/assessments/records.hpp"
#include "storage/sqlite.hpp"

/// The one store behind every graded check. It freezes questions, keeps answers under a revision
/// and stores submissions; the callers grade. A write joins the caller's transaction if one is
/// open.
namespace reva::domain::assessments {

/// The first round of a new attempt. If the owner's active attempt was frozen with this very
/// definition, its newest round instead; with another definition, a refusal.
Round start(Connection& db, const Owner& owner, Purpose purpose, const Json& context,
            std::string_view rubric_version, const std::vector<Item>& items, Instant now);

/// Adds a round to an active attempt whose newest round is submitted.
Round append_round(Connection& db, std::string_view attempt_id, std::string_view rubric_version,
                   const std::vector<Item>& items, Instant now);

/// The round must exist.
Round round(Connection& db, std::string_view round_id);
std::optional<Attempt> latest(Connection& db, const Owner& owner, Purpose purpose);

/// Refuses an owner that does not exist or can no longer be assessed.
void validate_owner(Connection& db, const Owner& owner);

/// Saving what is already saved succeeds at any revision, so a request can safely be repeated.
Round save_response(Connection& db, const Owner& owner, std::string_view round_id,
                    std::uint32_t expected_revision, std::string_view item_id,
                    const Response& response, Instant now);

/// What a submission does to its attempt.
enum class Afterwards { StayActive, Complete };

/// Stores `result` for the round as the caller read and graded it, in the caller's transaction.
/// A round that is already submitted gives its first submission.
Submission submit_in_transaction(Connection& db, const Owner& owner, const Round& graded,
                                 const Json& result, Afterwards afterwards, Instant now);

/// Completes an attempt whose newest round is submitted. A completed one stays as it is.
void finish_attempt(Connection& db, const Owner& owner, std::string_view attempt_id, Instant now);

}  // namespace reva::domain::assessments
