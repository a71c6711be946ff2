/*
 * Chooses the topic of an engineering session and keeps the choice as JSON in the session's
 * context. Planning hands plan_session a callback that takes either the next topic of the path or
 * a completed one to revisit. Later steps read the stored choice back through selection and
 * session_minutes instead of choosing again.
 */
#include "subjects/engineering/planning.hpp"

#include "base/log.hpp"
#include "domain/classes/next_topic.hpp"
#include "domain/mastery/selection.hpp"
#include "domain/schedule/blocks.hpp"

namespace reva::subjects::engineering {
namespace {

Selection next_on_path(Connection& db, const classroom::ProgramRow& program,
                       const Occasion& occasion, const domain::classes::AcceptedPath& path) {
  const auto topic = domain::classes::next_concept(db, program.subject_id, occasion.service_date);
  if (!topic) {
    throw Refusal("every module in {} is completed; use revisit or pick another subject",
                  program.label);
  }
  return Selection::of(
      *topic, occasion,
      fmt::format("next topic on the accepted personal path (revision {})", path.revision));
}

Selection revisited(Connection& db, const classroom::ProgramRow& program,
                    const Occasion& occasion) {
  // A revisit draws from the subject's topics and does not consult the accepted path, which is why
  // this takes no path.
  const auto topic =
      reva::selection::draw_from(db, occasion.service_date, program.subject_id, /*revisit=*/true);
  if (!topic) throw Refusal("no completed modules to revisit in {}", program.label);
  return Selection::of(*topic, occasion, "explicit revisit of a completed topic");
}

/// What a running study block has left for its next lesson. A lesson can do without.
std::optional<std::int64_t> block_minutes(Connection& db, std::string_view occurrence_id,
                                          Instant now) {
  // Assigned only after a successful read, so a schedule that cannot be read costs the lesson its
  // granted length and nothing else.
  std::optional<std::int64_t> minutes;
  log::on_failure(log::Level::Debug, "the study block could not be read", [&] {
    const auto block = domain::schedule::block_progress(db, occurrence_id, now);
    if (block) minutes = block->next_minutes;
  });
  return minutes;
}

}  // namespace

Selection Selection::of(const db::Concept& topic, const Occasion& occasion, std::string reason) {
  // The occasion fills the base part, so its service date and occurrence are stored with the
  // topic. The minutes stay empty here; plan fills them in when the occasion belongs to an
  // occurrence.
  Selection chosen{occasion};
  chosen.concept_id = topic.id;
  chosen.slug = topic.slug;
  chosen.title = topic.title;
  chosen.category = topic.category;
  chosen.reason = std::move(reason);
  return chosen;
}

Session plan(Connection& db, const classroom::ProgramRow& program, const Occasion& occasion,
             Instant now) {
  const auto select = [&](const domain::classes::AcceptedPath& path) {
    Selection chosen = occasion.revisit ? revisited(db, program, occasion)
                                        : next_on_path(db, program, occasion, path);
    if (occasion.occurrence_id) chosen.minutes = block_minutes(db, *occasion.occurrence_id, now);
    return json::to_value(chosen);
  };
  return plan_session(db, program, occasion, domain::sessions::SessionKind::Lesson, select, now);
}

Selection selection(const Session& session) {
  return json::from_value<Selection>(session.context.selection);
}

std::int64_t session_minutes(Connection& db, const Session& session, std::int64_t default_minutes) {
  const Json& chosen = session.context.selection;
  // An empty optional compares as less than 0, so a missing length falls through just as a zero or
  // negative one does. A stored 25 gives 25; a stored 0 with a booking of 40 gives 40; with
  // neither, the default is used.
  if (const auto granted = json::int_at(chosen, "/minutes"); granted > 0) return *granted;
  // The appointment is found by its reference to this session or by the occurrence that the
  // selection kept, so either link is enough.
  const auto booked = db.first<std::int64_t>(
      "SELECT duration_minutes FROM schedule_occurrences WHERE session_ref = ?1 OR id = ?2",
      domain::schedule::study_ref(session.id), json::text_at(chosen, "/occurrence_id"));
  return booked > 0 ? *booked : default_minutes;
}

}  // namespace reva::subjects::engineering
