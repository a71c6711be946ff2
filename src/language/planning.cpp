/*
 * Chooses the unit a learner studies next and assembles its curated lesson. plan_lesson reads the
 * programme's current level, lets select_unit pick a unit and phase from recorded progress, and
 * hands both to build_lesson, which works from the curriculum and does not touch the database. The
 * choice is not stored here, so asking again gives the same plan until the recorded progress or
 * level changes.
 */
#include "language/planning.hpp"

#include <algorithm>

#include "base/lists.hpp"
#include "base/text.hpp"
#include "domain/languages/program.hpp"
#include "domain/languages/progress.hpp"
#include "language/lesson_text.hpp"
#include "language/passes.hpp"

namespace reva::language {

UnitPass select_unit(Connection& db, std::string_view language, const LevelSpec& level,
                     bool revisit) {
  if (level.units.empty()) throw Refusal("{} has no units", level.level);
  const UnitProgress progress{db, language};
  const auto passes = [&](const UnitSpec& unit) { return progress.passes(unit); };
  const auto score = [&](const UnitSpec& unit) { return progress.score(unit); };

  for (const auto& unit : level.units) {
    if (!unit.foundations.empty() && passes(unit) < level.sessions_per_unit) {
      return {unit, passes(unit) + 1};
    }
  }
  // min_element returns the first minimum, so ties go to the earlier unit. With three sessions per
  // unit and passes of 3, 2 and 2, the second unit is chosen at phase 3.
  const auto& least_studied = *std::ranges::min_element(level.units, {}, passes);
  if (passes(least_studied) < level.sessions_per_unit) {
    return {least_studied, passes(least_studied) + 1};
  }
  if (!revisit && !next_level(level.level)) {
    throw Refusal("{} is complete; every {} unit is finished. Revisit to practice again.",
                  curriculum(language).label, level.level);
  }
  // Each unit has had its sessions by now, so the lowest score decides. The phase is one past the
  // regular ones: 4 when a unit takes three sessions.
  return {*std::ranges::min_element(level.units, {}, score), level.sessions_per_unit + 1};
}

StoredLesson build_lesson(std::string_view language, std::string_view level, const UnitSpec& unit,
                          std::int64_t phase) {
  return {.title = unit.title,
          .scenario = unit.scenario,
          .can_do = unit.can_do,
          .phase_label = std::string{pass_of(phase).name},
          .markdown = lesson_text(curriculum(language), level, unit, phase),
          .phrases = unit.phrases,
          .dialogue = unit.dialogue,
          .questions = build_questions(unit, phase),
          .speaking_prompt = unit.speaking_prompt,
          .writing_prompt = unit.writing_prompt,
          .listen_text = text::join(lists::map(unit.dialogue, &DialogueLine::target), " ")};
}

PlannedLesson plan_lesson(Connection& db, std::string_view language, bool revisit) {
  const auto& course = curriculum(language);
  const auto& level = find_level(course, program_row(db, language).current_level);
  // unit is a reference into level.units, not a copy, so the level must stay alive until the
  // lesson is built.
  const auto [unit, phase] = select_unit(db, language, level, revisit);
  return {.level = level.level,
          .unit_slug = unit.slug,
          .unit_title = unit.title,
          .lesson = build_lesson(language, level.level, unit, phase),
          .phase = phase};
}

}  // namespace reva::language
