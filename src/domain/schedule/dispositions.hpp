#pragma once

#include <cstdint>
#include <string_view>

#include "base/time.hpp"
#include "domain/schedule/occurrence.hpp"

/// What can happen to one appointment after the daily pass has made it.
namespace reva::domain::schedule {

/// Starts a pending or missed appointment for a session. Repeating a claim is harmless. Joins the
/// caller's transaction if one is open.
Occurrence claim(Connection& db, std::string_view id, std::string_view course_id,
                 std::string_view session_ref, Instant now);

Occurrence skip(Connection& db, std::string_view id, Instant now);

/// Moves a pending appointment to "HH:MM" of its own day, where it stays until its rule is edited.
Occurrence reschedule(Connection& db, std::string_view id, std::string_view local_time,
                      const time::Zone& zone, Instant now);

/// Ends the started appointment of a session, if it has one. Runs in the caller's transaction.
void resolve(Connection& db, std::string_view session_ref, bool completed, Instant now);

/// Removes a rule's pending appointments before the rule itself goes, so that they cannot turn
/// due and then missed without it. Runs in the caller's transaction.
void withdraw_pending(Connection& db, std::int64_t rule_id);

/// Refuses an appointment of any other class.
void require_class(const Occurrence& appointment, std::string_view course_id);

}  // namespace reva::domain::schedule
