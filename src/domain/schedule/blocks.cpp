/*
 * Runs appointments longer than one lesson as blocks, in which lessons follow one another until
 * the time is spent. Progress is not stored: block_progress derives it on each call from the start
 * time, the length and the completed study sessions. While a block runs, resolved_at holds its
 * start and session_ref its current lesson. Ending it replaces the disposition and the time, after
 * which it no longer counts as a block.
 */
#include "domain/schedule/blocks.hpp"

#include <algorithm>

#include "domain/schedule/claims.hpp"
#include "domain/schedule/dispositions.hpp"

namespace reva::domain::schedule {
namespace {

constexpr std::int64_t shortest_topic_minutes = 30;
constexpr std::int64_t shortest_retrieval_minutes = 10;

// The bounds are inclusive: 30 minutes left still fit a topic, 29 down to 10 a retrieval, and 9
// end the block.
BlockNext what_fits(std::int64_t minutes) {
  if (minutes >= shortest_topic_minutes) return BlockNext::Topic;
  return minutes >= shortest_retrieval_minutes ? BlockNext::Retrieval : BlockNext::Done;
}

std::int64_t elapsed_minutes(const Occurrence& appointment, Instant now) {
  if (!appointment.resolved_at) throw Refusal("a started appointment records when it started");
  const auto started = time::parse_rfc3339(*appointment.resolved_at);
  if (!started) throw Refusal("appointment start time is unreadable");
  // Whole minutes, rounded down, so 59 seconds count as 0; a start later than now also gives 0
  // instead of a negative time.
  return *started < now ? std::chrono::floor<std::chrono::minutes>(now - *started).count() : 0;
}

/// Those planned for it, and the one that has it now, which may have been planned for none, as a
/// lesson open when the block's time came was.
std::int64_t lessons_completed(Connection& db, const Occurrence& appointment) {
  return db.one<std::int64_t>(R"sql(
      SELECT COUNT(*) FROM study_sessions
      WHERE status = 'completed'
        AND (json_extract(context_json, '$.selection.occurrence_id') = ?1 OR id = ?2))sql",
                              appointment.id, study_session_of(appointment));
}

BlockProgress running_block(Connection& db, std::string_view id, Instant now) {
  auto block = block_progress(db, id, now);
  if (!block) throw Refusal("This appointment is not a block in progress.");
  return std::move(*block);
}

// Overwrites the start in resolved_at with the end, so the progress must be read beforehand. One
// completed lesson is enough for Completed.
void record_end(Connection& db, const BlockProgress& block, Instant now) {
  db.run(R"sql(
      UPDATE schedule_occurrences SET disposition = ?2, resolved_at = ?3, updated_at = ?3
      WHERE id = ?1)sql",
         block.occurrence_id,
         block.lessons_completed > 0 ? Disposition::Completed : Disposition::Skipped,
         time::rfc3339_millis(now));
}

}  // namespace

bool is_block(const Occurrence& appointment) {
  return appointment.disposition == Disposition::Started &&
         appointment.duration_minutes > longest_lesson_minutes;
}

std::optional<BlockProgress> block_progress(Connection& db, std::string_view id, Instant now) {
  const Occurrence appointment = get(db, id);
  if (!is_block(appointment)) return std::nullopt;
  const auto elapsed = elapsed_minutes(appointment, now);
  const auto remaining = std::max<std::int64_t>(appointment.duration_minutes - elapsed, 0);
  const BlockNext next = what_fits(remaining);
  return BlockProgress{
      .occurrence_id = appointment.id,
      .course_id = appointment.course_id,
      .started_at = *appointment.resolved_at,
      .duration_minutes = appointment.duration_minutes,
      .elapsed_minutes = elapsed,
      .remaining_minutes = remaining,
      .lessons_completed = lessons_completed(db, appointment),
      .next = next,
      .next_minutes = next == BlockNext::Done ? 0 : std::min(remaining, longest_lesson_minutes)};
}

bool has_open_lesson(Connection& db, const Occurrence& appointment) {
  const auto session_id = study_session_of(appointment);
  return session_id && db.exists(R"sql(
      SELECT 1 FROM study_sessions WHERE id = ?1 AND status NOT IN ('completed', 'skipped'))sql",
                                 *session_id);
}

Occurrence continue_block(Connection& db, std::string_view id, std::string_view course_id,
                          std::string_view session_ref, Instant now) {
  Transaction write{db};
  const Occurrence appointment = get(db, id);
  require_class(appointment, course_id);
  // Asking again for the lesson that already has the block changes nothing and skips the checks
  // below, which would refuse it while that lesson is open.
  if (appointment.session_ref == session_ref) return appointment;
  if (running_block(db, id, now).next == BlockNext::Done) {
    throw Refusal("This block's time is spent.");
  }
  if (has_open_lesson(db, appointment)) {
    throw Refusal("Finish the current lesson before starting the next one.");
  }

  // resolved_at stays as it is, so the new lesson goes on using up the time counted from the
  // block's first start.
  db.run("UPDATE schedule_occurrences SET session_ref = ?2, updated_at = ?3 WHERE id = ?1", id,
         session_ref, time::rfc3339_millis(now));
  write.commit();
  return get(db, id);
}

Occurrence end_block(Connection& db, std::string_view id, Instant now) {
  Transaction write{db};
  record_end(db, running_block(db, id, now), now);
  write.commit();
  return get(db, id);
}

void end_spent_blocks(Connection& db, Instant now) {
  const auto started = db.all<std::string>(R"sql(
      SELECT id FROM schedule_occurrences
      WHERE disposition = 'started' AND duration_minutes > ?1 AND session_ref LIKE 'study:%')sql",
                                           longest_lesson_minutes);
  for (const auto& id : started) {
    const auto block = block_progress(db, id, now);
    // A spent block with a lesson still open is left alone; finish_step can settle it when that
    // lesson ends.
    if (block && block->next == BlockNext::Done && !has_open_lesson(db, get(db, id))) {
      record_end(db, *block, now);
    }
  }
}

// True means that the appointment was settled here. A block with time left stays started for its
// next lesson, a single lesson that was discarded gives its time back, and the rest is resolved.
bool finish_step(Connection& db, std::string_view session_ref, bool completed, Instant now) {
  const auto appointment = started_by(db, session_ref);
  if (!appointment) return false;
  const auto block = block_progress(db, appointment->id, now);
  if (block && block->next != BlockNext::Done) return false;
  // A lesson discarded gives the study time back: the learner let the lesson go, not the time.
  if (!completed && !block) {
    give_back(db, *appointment, now);
    return true;
  }
  // A spent block whose last lesson was discarded still counts as completed if an earlier one was:
  // with two completed, 2 > 0 passes true.
  resolve(db, session_ref, completed || (block && block->lessons_completed > 0), now);
  return true;
}

}  // namespace reva::domain::schedule
