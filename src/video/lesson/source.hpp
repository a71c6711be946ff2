#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/enums.hpp"
#include "base/json.hpp"
#include "generation/lesson/records.hpp"
#include "subjects/engineering/lesson.hpp"

/// A finished lesson as the video side reads it: its sections, its numbered parts and its links.
namespace reva::video::lesson {

struct Section {
  std::string title;
  /// Every raw line after the heading, each with its line break.
  std::string text;
  std::optional<std::string> hint;
  std::optional<std::uint32_t> minutes;
};

/// A closed fenced block.
struct Block {
  std::string lang;
  std::string text;
  std::optional<std::string> section;
  /// Diagrams only: the line that follows the diagram.
  std::optional<std::string> caption;
};

/// A quote that opens with a bold label, such as "> **Key idea:**".
struct Callout {
  std::string label;
  std::string text;
  std::optional<std::string> section;
};

enum class OpeningKind { Question, FramingLine, FirstLine, Title, Learner };
BOOST_DESCRIBE_ENUM(OpeningKind, Question, FramingLine, FirstLine, Title, Learner)
constexpr Spelling spelling(OpeningKind) { return Spelling::Kebab; }

/// The line a video opens with.
struct Opening {
  std::string text;
  OpeningKind kind = OpeningKind::Title;
  std::optional<std::string> section;
};
BOOST_DESCRIBE_STRUCT(Opening, (), (text, kind, section))

struct LessonSource {
  static LessonSource parse(std::string session_id, std::string_view title, std::string level,
                            std::string markdown, std::vector<generator::Resource> resources);
  static LessonSource from_stored(std::string session_id,
                                  const classroom::StoredEngineeringLesson& lesson);

  /// One line for each part a plan may show, as the agent's prompt lists them.
  std::string catalogue() const;
  /// Whether a reference such as "code:2" names a part.
  bool resolves(std::string_view reference) const;
  std::optional<std::string> resource_url(std::string_view reference) const;
  bool cites(std::string_view url) const;
  std::optional<std::size_t> section_index(std::string_view title) const;
  /// Whether the text's words stand in the lesson, in order and adjacent.
  bool has_words(std::string_view text) const;
  /// Each section's share of the video; a focus section takes about half.
  std::vector<double> shares(std::optional<std::size_t> focus) const;
  Opening opening() const;

  std::string session_id;
  std::string title;
  std::string level;
  std::string markdown;
  std::vector<Section> sections;
  std::vector<generator::Resource> resources;
  std::vector<Callout> callouts;
  std::vector<Block> diagrams;
  std::vector<Block> code;
  /// Every link the text cites, then the listed resources' addresses.
  std::vector<std::string> links;
  /// The words of the whole markdown, for the lookups of words.
  std::vector<std::string> words;
};

/// The wording of the lesson's knowledge check, which a video never repeats.
struct CheckText {
  static CheckText from_questions(const std::vector<classroom::StoredQuestion>& questions,
                                  std::string_view markdown);
  /// Whether the text has six words in a row of a longer question, or all of a shorter one.
  bool quoted_in(std::string_view text) const;

  std::vector<std::vector<std::string>> lists;
};

struct Loaded {
  LessonSource source;
  CheckText check;
  std::string course_id;
};

/// The session's finished engineering lesson, or the sentence that says why it makes no video.
/// Throws `Refusal`.
Loaded load(Connection& db, std::string_view session_id);

}  // namespace reva::video::lesson
