/*
 * Answers questions about a parsed lesson: which parts a plan may name, whether an address or
 * wording belongs to it, how the video's time divides over its sections and which line opens it.
 * These lookups read the lists that parsing filled and change none of them. Parts are numbered
 * from 1 in list order, and the catalogue and the reference lookups rely on the same numbering.
 * The knowledge check is held as lists of words, built once and then compared with the words of a
 * given text.
 */
#include <algorithm>
#include <numeric>

#include <fmt/format.h>

#include "base/text.hpp"
#include "generation/lesson/shape.hpp"
#include "video/lesson/source.hpp"
#include "video/lesson/text.hpp"

namespace reva::video::lesson {
namespace {

constexpr std::size_t first_line_chars = 80;

std::string first_line(std::string_view text) {
  for (const auto line : text::lines(text)) {
    if (!text::is_blank(line))
      return std::string{text::first_chars(text::trim(line), first_line_chars)};
  }
  return {};
}

std::string in_section(const std::optional<std::string>& section) {
  return section ? fmt::format(" (in {})", *section) : "";
}

// A last line without a break counts too: "a\nb" and "a\nb\n" both give 2, and empty text gives 0.
std::size_t line_count(std::string_view text) {
  const auto breaks = static_cast<std::size_t>(std::ranges::count(text, '\n'));
  return breaks + (!text.empty() && !text.ends_with('\n') ? 1 : 0);
}

/// "12" or "+12" as a number; nothing for anything else.
std::optional<std::uint64_t> part_number(std::string_view text) {
  text = text::trim(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  // One plus is allowed and a second is turned away here, so "++2" is no number whatever the
  // parser accepts.
  if (text.empty() || text.starts_with('+')) return std::nullopt;
  return text::parse<std::uint64_t>(text);
}

std::string without_trailing_slashes(std::string_view url) {
  while (url.ends_with('/')) url.remove_suffix(1);
  return std::string{url};
}

}  // namespace

std::string LessonSource::catalogue() const {
  std::string listed;
  for (std::size_t n = 0; n < diagrams.size(); ++n) {
    const auto& part = diagrams[n];
    listed += fmt::format("diagram:{}: {}{}{}\n", n + 1, first_line(part.text),
                          part.caption ? ": " + *part.caption : "", in_section(part.section));
  }
  for (std::size_t n = 0; n < code.size(); ++n) {
    const auto& part = code[n];
    listed += fmt::format("code:{}: {}, {} lines, from `{}`{}\n", n + 1,
                          part.lang.empty() ? "text" : part.lang, line_count(part.text),
                          first_line(part.text), in_section(part.section));
  }
  for (std::size_t n = 0; n < callouts.size(); ++n) {
    const auto& part = callouts[n];
    listed += fmt::format("callout:{}: {}: {}{}\n", n + 1, part.label, first_line(part.text),
                          in_section(part.section));
  }
  for (std::size_t n = 0; n < resources.size(); ++n) {
    listed += fmt::format("resource:{}: {} <{}>\n", n + 1, resources[n].title, resources[n].url);
  }
  return listed;
}

// Spaces around either half are ignored, so " code : +2 " names the second code block. The kind
// must match in lower case, and 0 is refused because numbering starts at 1.
bool LessonSource::resolves(std::string_view reference) const {
  const auto parts = text::split_once(text::trim(reference), ":");
  if (!parts) return false;
  const auto number = part_number(parts->second);
  if (!number || *number == 0) return false;
  const auto kind = text::trim(parts->first);
  std::size_t count = 0;
  if (kind == "diagram")
    count = diagrams.size();
  else if (kind == "code")
    count = code.size();
  else if (kind == "callout")
    count = callouts.size();
  else if (kind == "resource")
    count = resources.size();
  else
    return false;
  return *number <= count;
}

std::optional<std::string> LessonSource::resource_url(std::string_view reference) const {
  reference = text::trim(reference);
  // The size test must come first: index 8 is the character after the eight letters of "resource".
  // A bare "resource:" gets past this and fails below, as its number is empty.
  if (reference.size() <= 8 || !reference.starts_with("resource") || reference[8] != ':') {
    return std::nullopt;
  }
  const auto number = part_number(reference.substr(9));
  if (!number || *number == 0 || *number > resources.size()) return std::nullopt;
  return resources[*number - 1].url;
}

// Trailing slashes are dropped on both sides, so an address matches with or without them. The rest
// must be equal, letter case included.
bool LessonSource::cites(std::string_view url) const {
  const auto wanted = without_trailing_slashes(text::trim(url));
  return std::ranges::any_of(
      links, [&](const std::string& link) { return without_trailing_slashes(link) == wanted; });
}

// Titles are compared folded, so "## why THIS matters" finds "Why this matters". Of two sections
// with the same title the first is given.
std::optional<std::size_t> LessonSource::section_index(std::string_view title) const {
  const auto wanted = fold(title);
  for (std::size_t at = 0; at < sections.size(); ++at) {
    if (fold(sections[at].title) == wanted) return at;
  }
  return std::nullopt;
}

bool LessonSource::has_words(std::string_view text) const {
  return contains_run(words, words_of(text));
}

std::vector<double> LessonSource::shares(std::optional<std::size_t> focus) const {
  std::vector<double> weights;
  for (const auto& section : sections) {
    // No minutes weigh 1, and 0 minutes are raised to 1, so the total is above zero whenever there
    // is a section to divide by it.
    weights.push_back(section.minutes ? std::max<std::uint32_t>(*section.minutes, 1) : 1.0);
  }
  const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
  for (auto& weight : weights) weight /= total;
  if (!focus || *focus >= weights.size() || weights.size() < 2) return weights;
  const double focused = weights[*focus];
  // A focus that has half or more keeps its share. Below that, `1 - focused` is more than 0.5, so
  // the division that follows is never by zero.
  if (focused >= 0.5) return weights;
  for (std::size_t at = 0; at < weights.size(); ++at) {
    // The other sections split the remaining half in their old proportions. With 2, 3 and 5
    // minutes and the focus on the first, 0.2, 0.3 and 0.5 become 0.5, 0.1875 and 0.3125, which
    // still add up to 1.
    weights[at] = at == *focus ? 0.5 : weights[at] / (1 - focused) * 0.5;
  }
  return weights;
}

// Takes the line from "Why this matters", or from the first section when no title matches. In
// order of preference it is the first bold line if that holds a question mark, the first sentence
// ending in one, the bold line as it is, then the first sentence found. The lesson's title stands
// in when there are no sections or the chosen one yields no sentence.
Opening LessonSource::opening() const {
  const Opening by_title{.text = title, .kind = OpeningKind::Title};
  if (sections.empty()) return by_title;
  const auto& section = sections[section_index("Why this matters").value_or(0)];
  std::vector<std::string> candidates;
  bool in_fence = false;
  for (const auto raw : text::lines(section.text)) {
    const auto line = text::trim(raw);
    if (line.size() >= 3 && (line.starts_with("```") || line.starts_with("~~~"))) {
      in_fence = !in_fence;
      continue;
    }
    if (in_fence || line.empty() || line.starts_with('#') || lesson_shape::parse_hint_line(line)) {
      continue;
    }
    // Bold lines are kept whole, because stripping list markers below would eat their leading
    // asterisks and the search for a bold line would miss them.
    if (line.starts_with("**")) {
      candidates.emplace_back(line);
      continue;
    }
    // A line of markers alone, such as "---", finds no other character. The minimum turns that
    // into the line's length, so `substr` gives empty text where it would otherwise throw.
    auto rest = line.substr(std::min(line.find_first_not_of("-*+"), line.size()));
    candidates.emplace_back(text::trim_start(rest));
  }
  const auto from_section = [&](std::string text, OpeningKind kind) {
    return Opening{std::move(text), kind, section.title};
  };
  const auto bold = std::ranges::find_if(candidates, [](const std::string& candidate) {
    return candidate.size() > 4 && candidate.starts_with("**") && candidate.ends_with("**");
  });
  if (bold != candidates.end() && plain(*bold).contains('?')) {
    return from_section(plain(*bold), OpeningKind::Question);
  }
  for (const auto& candidate : candidates) {
    if (candidate.starts_with('>')) continue;
    for (auto& sentence : sentences(plain(candidate))) {
      if (sentence.ends_with('?')) return from_section(std::move(sentence), OpeningKind::Question);
    }
  }
  if (bold != candidates.end()) return from_section(plain(*bold), OpeningKind::FramingLine);
  for (const auto& candidate : candidates) {
    auto found = sentences(plain(candidate));
    if (!found.empty()) return from_section(std::move(found.front()), OpeningKind::FirstLine);
  }
  return by_title;
}

CheckText CheckText::from_questions(const std::vector<classroom::StoredQuestion>& questions,
                                    std::string_view markdown) {
  const auto lesson_words = words_of(markdown);
  CheckText check;
  const auto consider = [&](std::string_view text) {
    auto list = words_of(text);
    // Wordings under 4 words are dropped. One of 4 or 5 words is kept only if the lesson does not
    // have it word for word, so that a video can still use the lesson's own short phrases. From 6
    // words on it is kept in any case.
    if (list.size() < 4) return;
    if (list.size() <= 5 && contains_run(lesson_words, list)) return;
    check.lists.push_back(std::move(list));
  };
  for (const auto& question : questions) {
    consider(question.prompt);
    consider(question.explanation);
    for (const auto& choice : question.choices) consider(choice);
  }
  return check;
}

bool CheckText::quoted_in(std::string_view text) const {
  if (lists.empty()) return false;
  const auto words = words_of(text);
  for (const auto& list : lists) {
    // The window is six words, or the whole list when that is shorter. A list of 9 words gives
    // four windows, starting at 0 to 3, and a list of 5 gives one.
    const std::size_t k = std::min<std::size_t>(6, list.size());
    for (std::size_t start = 0; start + k <= list.size(); ++start) {
      const std::vector<std::string> run(list.begin() + start, list.begin() + start + k);
      if (contains_run(words, run)) return true;
    }
  }
  return false;
}

}  // namespace reva::video::lesson
