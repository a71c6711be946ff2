/*
 * Checks at start-up that each curriculum holds what lesson building relies on. initialize walks
 * the languages, and validate_curriculum goes from document to level to unit, throwing a Refusal
 * at the first broken rule. The order matters: counts are checked before code that indexes or
 * divides by them, and validate_unit renders a first lesson only after the unit's own fields have
 * passed.
 */
#include "language/validation.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "base/lists.hpp"
#include "base/text.hpp"
#include "domain/languages/program.hpp"
#include "language/lesson_text.hpp"

namespace reva::language {
namespace {

using std::ranges::all_of;

constexpr std::size_t units_per_level = 10;
constexpr std::size_t choices_per_check = 4;
constexpr std::size_t min_explanation_words = 8;
constexpr std::size_t min_practice_words = 6;
constexpr std::size_t min_analogy_words = 12;

constexpr std::array<std::string_view, 6> first_principles_markers{
    foundation_heading,
    "**Outcome in plain terms:**",
    "**Smallest reliable pieces:**",
    "### One analogy, and where it breaks",
    "**Where it breaks:**",
    "**Derive it:**",
};

// The exact counts also serve build_questions, which takes remainders by the sizes of vocabulary,
// phrases, dialogue and checks. Shortening a list here changes how its rotation wraps, and an
// empty one would divide by zero.
bool meets_content_contract(const UnitSpec& unit) {
  return unit.vocabulary.size() == 8 && unit.phrases.size() == 6 && unit.dialogue.size() == 6 &&
         unit.pronunciation.size() == 2 && unit.checks.size() == 5 && unit.strands.size() >= 3;
}

bool is_strand(std::string_view id) { return lists::contains(strand::all, id); }

bool is_answerable(const SeedCheck& check) {
  // With four choices, the valid indexes are 0 to 3.
  return check.choices.size() == choices_per_check && check.correct_index < choices_per_check;
}

bool is_complete(const FoundationBlock& block) {
  return !text::is_blank(block.id) && !text::is_blank(block.title) &&
         text::word_count(block.explanation) >= min_explanation_words &&
         text::word_count(block.practice) >= min_practice_words;
}

bool states_analogy(const UnitSpec& unit) {
  // The search is in lower case and for a part of a word, so "Breaks" and "breaking" both count.
  return text::word_count(unit.analogy) >= min_analogy_words &&
         text::word_count(unit.breakage) >= min_analogy_words &&
         text::lower(unit.breakage).contains("break");
}

void validate_unit(const Curriculum& document, const LevelSpec& level, const UnitSpec& unit) {
  const auto require = [&](bool holds, std::string_view fault) {
    if (!holds) throw Refusal("{} {}", unit.slug, fault);
  };
  require(meets_content_contract(unit), "does not meet the content contract");
  require(all_of(unit.strands, is_strand) && all_of(unit.checks, is_strand, &SeedCheck::strand),
          "contains an unknown skill strand");
  require(all_of(unit.checks, is_answerable), "contains an invalid knowledge check");
  // all_of holds for an empty list, so a unit without foundations passes; validate_opening_units
  // is what demands particular blocks.
  require(all_of(unit.foundations, is_complete),
          "contains an incomplete first-principles foundation");
  require(states_analogy(unit), "must state one analogy and where it breaks");

  // The markers are looked for in the rendered text of phase 1, so a change to the lesson's
  // wording or headings can fail here although the curriculum data is untouched.
  const auto first_lesson = lesson_text(document, level.level, unit, 1);
  for (const auto marker : first_principles_markers) {
    if (!first_lesson.contains(marker)) {
      throw Refusal("{} lesson is missing the first-principles marker \"{}\"", unit.slug, marker);
    }
  }
}

void validate_opening_units(std::string_view language, const LevelSpec& level) {
  // Indexes without a bounds check, relying on validate_curriculum having confirmed the number of
  // units first.
  const auto teaches = [&](std::size_t position, std::string_view block) {
    return lists::contains(level.units[position].foundations, block, &FoundationBlock::id);
  };
  if (!teaches(0, "alphabet") || !teaches(0, "sound-spelling")) {
    throw Refusal("{} A1 must begin with alphabet and sound-spelling foundations", language);
  }
  if (!teaches(1, "counting") || !teaches(1, "number-building")) {
    throw Refusal("{} A1 unit two must teach counting and number construction", language);
  }
}

}  // namespace

void validate_curriculum(std::string_view language, const Curriculum& document) {
  if (document.language != language) throw Refusal("curriculum language does not match its file");
  if (document.levels.size() != level_codes.size()) {
    throw Refusal("{} must have {} levels", language, level_codes.size());
  }
  for (const auto& source : document.official_sources) {
    if (!source.url.starts_with("https://")) {
      throw Refusal("{} has a non-HTTPS official source", language);
    }
  }

  // Declared outside the loop over levels, so a slug may not recur anywhere in the document, even
  // in another level. The views point into the document, which outlives the set.
  std::set<std::string_view> slugs;
  for (const auto code : level_codes) {
    const auto& level = find_level(document, code);
    if (level.units.size() != units_per_level || level.sessions_per_unit <= 0) {
      throw Refusal("{} {} needs {} units and a non-zero session count", language, code,
                    units_per_level);
    }
    for (const auto& unit : level.units) {
      if (!slugs.insert(unit.slug).second) {
        throw Refusal("duplicate language unit slug {}", unit.slug);
      }
      validate_unit(document, level, unit);
    }
    // Only the first level has prescribed opening units. This runs after its units have passed one
    // by one, so a fault inside a unit is reported before a missing foundation block.
    if (code == level_codes.front()) validate_opening_units(language, level);
  }
}

void initialize(Connection& db, std::string_view start_day) {
  for (const auto language : language_ids) {
    // Validation comes before ensure_program, so a refused curriculum gets no programme from this
    // call. The exception also ends the loop, and later languages are not reached.
    validate_curriculum(language, curriculum(language));
    ensure_program(db, language, start_day);
  }
}

}  // namespace reva::language
