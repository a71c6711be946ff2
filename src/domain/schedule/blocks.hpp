#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/time.hpp"
#include "domain/schedule/occurrence.hpp"

/// A study block is a started appointment of more than an hour. Its lessons follow one another
/// until the time is spent or the learner ends it.
namespace reva::domain::schedule {

inline constexpr std::int64_t longest_lesson_minutes = 60;

/// What still fits: a full lesson, a short recall session, or nothing.
enum class BlockNext { Topic, Retrieval, Done };
BOOST_DESCRIBE_ENUM(BlockNext, Topic, Retrieval, Done)

struct BlockProgress {
  std::string occurrence_id;
  std::string course_id;
  std::string started_at;
  std::int64_t duration_minutes = 0;
  std::int64_t elapsed_minutes = 0;
  std::int64_t remaining_minutes = 0;
  std::int64_t lessons_completed = 0;
  BlockNext next{};
  /// The length to give the next lesson.
  std::int64_t next_minutes = 0;
};
BOOST_DESCRIBE_STRUCT(BlockProgress, (),
                      (occurrence_id, course_id, started_at, duration_minutes, elapsed_minutes,
                       remaining_minutes, lessons_completed, next, next_minutes))

/// Whether a started appointment is a block: one of more than an hour.
bool is_block(const Occurrence& appointment);

/// Nothing when the appointment is not a running block.
std::optional<BlockProgress> block_progress(Connection& db, std::string_view id, Instant now);

/// Whether the study session that last took the appointment is still unfinished.
bool has_open_lesson(Connection& db, const Occurrence& appointment);

/// Hands a running block to its next lesson. Repeating it is harmless.
Occurrence continue_block(Connection& db, std::string_view id, std::string_view course_id,
                          std::string_view session_ref, Instant now);

/// Ends a block: completed if any of its lessons was, otherwise skipped.
Occurrence end_block(Connection& db, std::string_view id, Instant now);
/// Ends, as `end_block` would, the blocks whose time is spent and in which no lesson is open. No
/// lesson can start in them any more, and without this nothing would end one that its learner
/// left before its time was up.
void end_spent_blocks(Connection& db, Instant now);

/// Resolves the appointment of a lesson that ends, unless it is a block with time left, and says
/// whether it did; a lesson discarded outside a block gives it back (`give_back`). It belongs in
/// the finishing step of `sessions::finish`.
bool finish_step(Connection& db, std::string_view session_ref, bool completed, Instant now);

}  // namespace reva::domain::schedule
