/*
 * Renders one pass through a unit as Markdown by turning the unit's lists into lines and filling
 * them into an embedded template. The phase affects only the pass name, its guidance and the line
 * on what makes it count; the other values are the same in each pass of a unit.
 */
#include "language/lesson_text.hpp"

#include <algorithm>
#include <span>

#include <fmt/core.h>

#include "base/embedded.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "language/passes.hpp"

namespace reva::language {
namespace {

constexpr std::size_t opening_grammar_points = 2;
constexpr std::size_t opening_phrases = 3;
constexpr std::size_t listed_sources = 3;

template <class Item>
std::span<const Item> first(std::size_t count, const std::vector<Item>& items) {
  // The count is capped because a span must not be asked for more than it holds; a unit with one
  // grammar point gives just that one. The result points into the vector, which has to outlive it.
  return std::span{items}.first(std::min(count, items.size()));
}

template <class Items, class Line>
std::string lines(const Items& items, Line line) {
  return text::join(lists::map(items, line), "\n");
}

std::string bullet(const std::string& point) { return "- " + point; }

std::string short_phrase_line(const Phrase& phrase) {
  return fmt::format("- **{}**: {}", phrase.target, phrase.translation);
}

std::string phrase_line(const Phrase& phrase) {
  // The two spaces before the line break make Markdown break the line there, and the indent keeps
  // the note inside its bullet.
  return fmt::format("{}  \n  _{}_", short_phrase_line(phrase), phrase.note);
}

std::string dialogue_line(const DialogueLine& line) {
  return fmt::format("- **{}:** {}  \n  _{}_", line.speaker, line.target, line.translation);
}

std::string vocabulary_row(const VocabularyItem& word) {
  return fmt::format("| **{}** | {} | _{}_ |", word.term, word.meaning, word.example);
}

std::string source_line(const OfficialSource& source) {
  return fmt::format("- [{}]({})", source.title, source.url);
}

std::string foundation_section(const FoundationBlock& block) {
  // The text ends in a blank line of its own, which is why these sections are joined with an empty
  // string.
  return fmt::format("### {}\n\n{}\n\n**Deliberate practice:** {}\n\n", block.title,
                     block.explanation, block.practice);
}

std::string counts_when_line(const Pass& pass) {
  // A pass without extra work leaves nothing here, not even the label.
  return pass.counts_when ? fmt::format("**This pass counts when:** {}", *pass.counts_when) : "";
}

}  // namespace

std::string lesson_text(const Curriculum& course, std::string_view level, const UnitSpec& unit,
                        std::int64_t phase) {
  const auto& pass = pass_of(phase);
  // The joined strings are temporaries that last until the end of this statement, long enough for
  // fill to read them.
  return text::fill(
      text::trim_end(embedded::file("prompts/language/curated-lesson.txt")),
      {{"scenario", unit.scenario},
       {"level", level},
       {"can_do", unit.can_do},
       {"pass", pass.name},
       {"guidance", pass.guidance},
       {"foundations", text::join(lists::map(unit.foundations, foundation_section), "")},
       {"first_grammar", lines(first(opening_grammar_points, unit.grammar), bullet)},
       {"first_phrases", lines(first(opening_phrases, unit.phrases), short_phrase_line)},
       {"analogy", unit.analogy},
       {"breakage", unit.breakage},
       {"dialogue", lines(unit.dialogue, dialogue_line)},
       {"phrases", lines(unit.phrases, phrase_line)},
       {"grammar", lines(unit.grammar, bullet)},
       {"vocabulary", lines(unit.vocabulary, vocabulary_row)},
       {"pronunciation", lines(unit.pronunciation, bullet)},
       {"pragmatics", unit.pragmatics},
       {"culture", unit.culture},
       {"speaking_prompt", unit.speaking_prompt},
       {"writing_prompt", unit.writing_prompt},
       {"counts_when", counts_when_line(pass)},
       {"sources", lines(first(listed_sources, course.official_sources), source_line)}});
}

}  // namespace reva::language
