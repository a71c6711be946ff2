#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/record.hpp"

/// The German and Italian curricula: the authored material that every language lesson is made of.
namespace reva::language {

inline constexpr std::array<std::string_view, 2> language_ids{"german", "italian"};
inline constexpr std::array<std::string_view, 4> level_codes{"A1", "A2", "B1", "B2"};

/// The skills that a learner's evidence is scored under.
namespace strand {

inline constexpr std::string_view listening = "listening";
inline constexpr std::string_view reading = "reading";
inline constexpr std::string_view spoken_interaction = "spoken_interaction";
inline constexpr std::string_view spoken_production = "spoken_production";
inline constexpr std::string_view writing = "writing";
inline constexpr std::string_view grammar = "grammar";
inline constexpr std::string_view vocabulary_pragmatics = "vocabulary_pragmatics";

inline constexpr std::array all{listening, reading, spoken_interaction,   spoken_production,
                                writing,   grammar, vocabulary_pragmatics};

/// A strand in words, wherever the learner reads of it: "Vocabulary Pragmatics".
std::string label(std::string_view id);

}  // namespace strand

struct OfficialSource {
  std::string title;
  std::string url;
};
BOOST_DESCRIBE_STRUCT(OfficialSource, (), (title, url))

/// A first principle, such as the alphabet, that is taught before the unit's scenario.
struct FoundationBlock {
  std::string id;
  std::string title;
  std::string explanation;
  std::string practice;
};
BOOST_DESCRIBE_STRUCT(FoundationBlock, (), (id, title, explanation, practice))

struct VocabularyItem {
  std::string term;
  std::string meaning;
  std::string example;
};
BOOST_DESCRIBE_STRUCT(VocabularyItem, (), (term, meaning, example))

/// `target` is in the language being learnt, here and in a dialogue line.
struct Phrase {
  std::string target;
  std::string translation;
  std::string note;
};
BOOST_DESCRIBE_STRUCT(Phrase, (), (target, translation, note))

struct DialogueLine {
  std::string speaker;
  std::string target;
  std::string translation;
};
BOOST_DESCRIBE_STRUCT(DialogueLine, (), (speaker, target, translation))

struct SeedCheck {
  std::string prompt;
  std::vector<std::string> choices;
  std::uint64_t correct_index = 0;
  std::string explanation;
  std::string strand;
};
BOOST_DESCRIBE_STRUCT(SeedCheck, (), (prompt, choices, correct_index, explanation, strand))

struct UnitSpec {
  std::string slug;
  std::string title;
  std::string scenario;
  std::string can_do;
  std::vector<std::string> strands;
  std::vector<FoundationBlock> foundations;
  std::string analogy;
  /// Where the analogy breaks.
  std::string breakage;
  std::vector<std::string> grammar;
  std::vector<VocabularyItem> vocabulary;
  std::vector<Phrase> phrases;
  std::vector<DialogueLine> dialogue;
  std::vector<std::string> pronunciation;
  std::string pragmatics;
  std::string culture;
  std::string speaking_prompt;
  std::string writing_prompt;
  std::vector<SeedCheck> checks;

  static constexpr json::Rules json_rules{.defaulted = "foundations analogy breakage"};
};
BOOST_DESCRIBE_STRUCT(UnitSpec, (),
                      (slug, title, scenario, can_do, strands, foundations, analogy, breakage,
                       grammar, vocabulary, phrases, dialogue, pronunciation, pragmatics, culture,
                       speaking_prompt, writing_prompt, checks))

struct LevelSpec {
  std::string level;
  /// How many passes each unit of this level takes.
  std::int64_t sessions_per_unit = 0;
  std::vector<UnitSpec> units;
};
BOOST_DESCRIBE_STRUCT(LevelSpec, (), (level, sessions_per_unit, units))

struct Curriculum {
  std::string language;
  std::string label;
  std::string native_label;
  std::vector<OfficialSource> official_sources;
  std::vector<LevelSpec> levels;
};
BOOST_DESCRIBE_STRUCT(Curriculum, (), (language, label, native_label, official_sources, levels))

/// Refuses any id but "german" and "italian".
void require_supported(std::string_view language);

/// The document as it was authored, which a course snapshot embeds.
std::string_view curriculum_text(std::string_view language);
/// Parsed on first use and kept for the life of the process.
const Curriculum& curriculum(std::string_view language);
/// Refuses a code that the curriculum lacks.
const LevelSpec& find_level(const Curriculum& curriculum, std::string_view level);

/// The place in `level_codes`; 0 for any other text.
std::size_t level_index(std::string_view level);
std::optional<std::string_view> next_level(std::string_view level);

}  // namespace reva::language
