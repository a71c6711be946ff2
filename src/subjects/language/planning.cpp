/*
 * Plans a language session by handing `plan_session` a function that picks the programme's next
 * lesson, and reads that choice back from a session's context. Both directions use the same JSON
 * form of `Selection`.
 */
#include "subjects/language/planning.hpp"

#include "language/planning.hpp"

namespace reva::subjects::language {

Session plan(Connection& db, const classroom::ProgramRow& program, const Occasion& occasion,
             Instant now) {
  const auto select = [&](const domain::classes::AcceptedPath& path) {
    auto next = reva::language::plan_lesson(db, program.subject_id, occasion.revisit);
    Selection chosen{occasion};
    chosen.language = program.subject_id;
    chosen.level = next.level;
    chosen.unit_slug = next.unit_slug;
    chosen.title = next.lesson.title;
    chosen.phase = next.phase;
    // With phase 2, level A1 and path revision 3, this ends in "pass 2 of A1 on path revision 3".
    // The lesson is moved out only afterwards, once its title has been copied.
    chosen.reason = fmt::format("{} · pass {} of {} on path revision {}", next.unit_title,
                                next.phase, next.level, path.revision);
    chosen.seed = std::move(next.lesson);
    return json::to_value(chosen);
  };
  return plan_session(db, program, occasion, domain::sessions::SessionKind::Lesson, select, now);
}

Selection selection(const Session& session) {
  return json::from_value<Selection>(session.context.selection);
}

}  // namespace reva::subjects::language
