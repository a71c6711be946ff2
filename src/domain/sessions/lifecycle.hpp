#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "domain/sessions/session.hpp"

/// Studying a prepared session. Each write names the revision that its caller last read: a stale
/// one is refused, while the repeat of a write that succeeded gives its outcome again.
namespace reva::domain::sessions {

enum class Disposition { Completed, Skipped };
BOOST_DESCRIBE_ENUM(Disposition, Completed, Skipped)

/// How a session ended. It never changes.
struct SessionResult {
  std::string session_id;
  Disposition disposition{};
  std::uint32_t checkpoint_revision = 0;
  CheckpointBody checkpoint;
  /// What the finishing step returned.
  Json outcome;
  std::string finished_at;

  static SessionResult from_row(const db::Row& row);
};

/// Makes this the desk's one active session, and pauses the one that was. A focused or strict
/// session needs `native_focus`, which only the focus coordinator gives.
Session activate_inner(Connection& db, std::string_view id, std::uint32_t expected_revision,
                       Instant now, bool native_focus);

Session pause(Connection& db, std::string_view id, std::uint32_t expected_revision, Instant now);

/// `expected_revision` is the checkpoint's, not the session's.
Checkpoint save_checkpoint(Connection& db, std::string_view id, std::uint32_t expected_revision,
                           const CheckpointBody& body, Instant now);

/// The subject's own bookkeeping, which returns the outcome as an object. It runs inside the
/// transaction of `finish` and opens none itself.
using FinishingStep = std::function<Json(Connection&)>;

/// Ends the session, once: the step's writes, the result and the final status are stored together
/// or not at all. Any unfinished session can be skipped; only an active one at feedback completed.
SessionResult finish(Connection& db, std::string_view id, std::uint32_t expected_revision,
                     std::uint32_t expected_checkpoint_revision, Disposition disposition,
                     Instant now, const FinishingStep& step);

/// Nothing while the session is unfinished.
std::optional<SessionResult> result(Connection& db, std::string_view id);

/// Adds the result's row and gives its session the final status, in the caller's transaction.
void store_result(Connection& db, const SessionResult& result);

}  // namespace reva::domain::sessions
