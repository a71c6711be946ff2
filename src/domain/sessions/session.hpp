#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/time.hpp"
#include "domain/sessions/records.hpp"
#include "storage/sqlite.hpp"

/// A study session is planned, has its lesson prepared (leases.hpp), and is then studied and
/// finished (lifecycle.hpp). Each write is a transaction of its own; reads can be part of any.
namespace reva::domain::sessions {

struct Session {
  std::string id;
  Context context;
  Status status{};
  /// Rises by one with every change of the session, but not with its saved work.
  std::uint32_t revision = 0;
  std::optional<std::string> lesson_version_id;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> finished_at;
  Checkpoint checkpoint;

  static Session from_row(const db::Row& row);
};

/// The session, which a page may name after it left the desk: that is refused in words.
Session get(Connection& db, std::string_view id);
/// The session, where the caller asks whether there is one.
std::optional<Session> find(Connection& db, std::string_view id);

/// The owner's unfinished session. For a class, one planned on an earlier path counts too.
std::optional<Session> resumable(Connection& db, const PlanOwner& owner);

/// The desk's one active session, if there is any.
std::optional<std::string> active_session_id(Connection& db);

/// Whether the learner has the lesson in hand: open on the screen and active, or awaited by a start
/// they pressed (`is_awaited`), which writes or opens it. A lesson paused, written and never
/// opened, or written for its study time ahead of it waits for them instead.
bool in_learners_hands(Connection& db, std::string_view session_id, Status status, Instant now);

/// Stores a new session with its first saved work and its queued preparation.
Session plan(Connection& db, const PlanSession& request, Instant now);

/// A class's lesson not yet written follows the class's tutor as it is now, and one written keeps
/// the tutor that wrote it: the tutor its context holds is a copy, refreshed until the lesson is
/// written. Rewrites the context where it changed; its preparation stays the one it was asked as.
void follow_class_tutor(Connection& db, std::string_view session_id);

/// The context of a request whose owner brings its own settings, taken unchecked.
Context daily_routine_context(const PlanSession& request);

/// Adds the row of a planned session and gives the fingerprint of its context. The caller adds
/// the saved work and the preparation, in the same transaction.
std::string insert_planned(Connection& db, std::string_view id, const PlanSession& request,
                           const Context& context, std::string_view created_at);

}  // namespace reva::domain::sessions
