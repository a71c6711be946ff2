/*
 * Cuts page text down to a word limit, by whole lines where it can. `focused_excerpt` reduces the
 * focus to word stems, looks for the first line that contains one of them and hands the text from
 * just before it to `first_words`, which does the cutting. Without a usable stem or a mention, the
 * excerpt starts at the top.
 */
#include "research/excerpt.hpp"

#include <algorithm>
#include <span>

#include <fmt/core.h>

#include "base/text.hpp"

namespace reva::research {
namespace {

constexpr std::size_t shortest_term_bytes = 4;
constexpr std::size_t lines_of_lead_in = 3;

std::string without_outer_punctuation(std::string_view word) {
  auto characters = unicode::decode(word);
  while (!characters.empty() && !unicode::is_alphanumeric(characters.back())) characters.pop_back();
  characters.erase(characters.begin(), std::ranges::find_if(characters, unicode::is_alphanumeric));
  return unicode::encode(characters);
}

/// Dropping up to two letters lets "redirection" find "redirecting".
std::vector<std::string> stems_of(std::string_view focus) {
  std::vector<std::string> stems;
  for (const auto word : text::words(focus)) {
    const auto term = text::ascii_lower(without_outer_punctuation(word));
    // Words under four bytes, such as "of" or "the", would match almost anywhere.
    if (term.size() < shortest_term_bytes) continue;
    // "redirection" has 11 letters and is cut to "redirecti", while "pipes" keeps 4 letters rather
    // than 3.
    stems.emplace_back(text::first_chars(term, std::max(term.size() - 2, shortest_term_bytes)));
  }
  return stems;
}

}  // namespace

std::string first_words(std::string_view text, std::size_t max_words) {
  std::string kept;
  std::size_t total = 0;
  for (const auto line : text::lines(text)) {
    total += text::word_count(line);
    // The line that would pass the limit is left out whole, and so is everything after it, even
    // shorter lines that would fit.
    if (total > max_words) break;
    kept.append(line).push_back('\n');
  }
  if (!kept.empty()) return text::trimmed(kept);

  auto words = text::words(text);
  // Without the `min`, a text shorter than the limit would be padded with empty words.
  words.resize(std::min(words.size(), max_words));
  return text::join(words, " ");
}

std::string focused_excerpt(std::string_view text, std::string_view focus, std::size_t max_words) {
  const auto stems = stems_of(focus);
  const auto lines = text::lines(text);
  const auto mention = std::ranges::find_if(lines, [&](std::string_view line) {
    const auto lowered = text::ascii_lower(line);
    return std::ranges::any_of(stems, [&](const auto& stem) { return lowered.contains(stem); });
  });
  if (mention == lines.end()) return first_words(text, max_words);

  const std::size_t place = mention - lines.begin();
  // The `min` keeps the unsigned subtraction from wrapping: a mention at index 1 starts the
  // excerpt at 0, one at index 10 starts it at 7.
  const auto rest = std::span{lines}.subspan(place - std::min(place, lines_of_lead_in));
  return first_words(text::join(rest, "\n"), max_words);
}

std::string course_topic(std::string_view course, std::string_view topic) {
  auto phrase = fmt::format("{} {}", course, topic);
  for (const auto* separator : {"/", ":", "—"}) phrase = text::replace_all(phrase, separator, " ");
  return text::collapse_whitespace(phrase);
}

}  // namespace reva::research
