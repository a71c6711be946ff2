#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/time.hpp"
#include "domain/sessions/records.hpp"
#include "storage/sqlite.hpp"

/// Writing a lesson takes minutes, so it holds a lease in the database and not the database's
/// lock. Only the newest lease, and only until it ends, can publish or fail.
namespace reva::domain::sessions {

inline constexpr std::chrono::seconds shortest_lease{10};
inline constexpr std::chrono::seconds longest_lease{3600};
inline constexpr std::size_t max_preparation_error_bytes = 8000;
inline constexpr std::size_t max_lesson_title_bytes = 500;
/// How many runs of a preparation the desk may end before it is no longer queued again at start.
inline constexpr std::uint32_t cut_off_tries = 5;

enum class PreparationStatus { Queued, Running, Failed, Ready, Cancelled };
BOOST_DESCRIBE_ENUM(PreparationStatus, Queued, Running, Failed, Ready, Cancelled)

struct Preparation {
  PreparationStatus status{};
  /// How many leases have been claimed.
  std::uint32_t attempts = 0;
  std::optional<std::string> error;
  /// In milliseconds since the epoch, and only while it runs.
  std::optional<std::int64_t> lease_expires_at;
  /// Whether it was failed by the desk's start, which found it cut off by the desk's end
  /// `cut_off_tries` times, rather than by a run of its own: such a failure is no tutor's.
  bool cut_off = false;
};
BOOST_DESCRIBE_STRUCT(Preparation, (), (status, attempts, error, lease_expires_at, cut_off))

struct PreparationLease {
  std::string session_id;
  std::string lease_token;
  std::string request_fingerprint;
  std::int64_t lease_expires_at = 0;
};

/// A session's one lesson, which never changes.
struct LessonVersion {
  std::string id;
  PreparedLesson content;
  std::string fingerprint;

  static LessonVersion from_row(const db::Row& row);
};

/// Whether a preparation holds the job now, which is what "being prepared" means wherever it is
/// read. The desk's start ends the leases that the run before it left.
bool is_being_prepared(const Preparation& job, Instant now);

Preparation preparation(Connection& db, std::string_view session_id);
/// Nothing for a session whose job has no row.
std::optional<Preparation> find_preparation(Connection& db, std::string_view session_id);
/// Nothing until a lesson has been published.
std::optional<LessonVersion> lesson(Connection& db, std::string_view session_id);

/// Claims a queued preparation, or takes over one whose lease has ended. Otherwise nothing.
std::optional<PreparationLease> claim_preparation(Connection& db, std::string_view session_id,
                                                  Instant now, std::chrono::seconds length);

/// Refuses a lease that has ended or been replaced.
void require_lease(Connection& db, const PreparationLease& lease, Instant now);

/// Publishing the same lesson again under the same lease gives the stored version, at any time.
LessonVersion publish_preparation(Connection& db, const PreparationLease& lease,
                                  const PreparedLesson& prepared, Instant now);

void fail_preparation(Connection& db, const PreparationLease& lease, std::string_view error,
                      Instant now);
/// Queues a failed preparation again.
void retry_preparation(Connection& db, std::string_view session_id, Instant now);

/// The learner's start waits on the screen for what this lease writes. The mark holds for this
/// lease alone, so a mark that outlived its start never stands for another; the start forgets it
/// once it has opened the lesson or given up.
void mark_awaited(Connection& db, const PreparationLease& lease);
/// The same for a start that joins the writing already under way, whoever began it. Says whether
/// anything writes the lesson now.
bool await_preparation(Connection& db, std::string_view session_id, Instant now);
/// The same for a start that takes the lesson's appointment, from then until it has opened the
/// lesson, while nothing failed in writing it; a lease it claims marks it for that lease.
void await_start(Connection& db, std::string_view session_id);
void forget_awaited(Connection& db, std::string_view session_id);
/// Whether a start the learner pressed waits for the session's lesson: it is being written now for
/// that start, or has been written for it, or the start took its appointment and opens it; rather
/// than written ahead of its study time, or left by a start or a run that has ended.
bool is_awaited(Connection& db, std::string_view session_id, Instant now);

/// At start-up: no preparation outlives the process that claimed it. One that the last run left
/// running was cut off by its end, not failed by its tutor, so it is queued again, for preparing
/// ahead to take up at its next look or the learner's start; one that has run `cut_off_tries`
/// times is failed in words that say so. Returns how many it queued.
std::int64_t requeue_orphaned_preparations(Connection& db, Instant now);

}  // namespace reva::domain::sessions
