/*
 * Searches lower-cased prose for the catalogue's tells and turns the findings into a message. hits
 * collects and ranks them, report decides whether they are too many, and objection wraps the
 * report as an instruction; a text that passes yields nothing from the last two.
 */
#include "generation/prose/tells.hpp"

#include <algorithm>
#include <functional>

#include <fmt/core.h>

#include "base/embedded.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "generation/prose/pieces.hpp"

namespace reva::prose {
namespace {

constexpr std::u32string_view sentence_openers = U"\"#'(*->“‘";
constexpr std::u32string_view sentence_enders = U".!?:;";

std::string without_code(std::string_view markdown) {
  std::vector<std::string_view> prose;
  for (const Piece& piece : parts(markdown)) {
    if (piece.kind == Piece::Kind::Prose) prose.push_back(piece.text);
  }
  // The line break keeps the words on both sides of a code span from fusing: "a`x`b" becomes "a",
  // a line break and "b", not "ab".
  return text::join(prose, "\n");
}

bool is_word_character(char32_t c) { return unicode::is_alphanumeric(c) || c == U'\''; }

bool is_emoji(char32_t c) {
  return (c >= 0x231A && c <= 0x231B) || (c >= 0x23E9 && c <= 0x23FA) ||
         (c >= 0x2600 && c <= 0x27BF) || c == 0x2B50 || c == 0x2B55 ||
         (c >= 0x1F000 && c <= 0x1FAFF);
}

// The apostrophe is a word character, so a tell "it" is found in "it is" but not in "it's" or
// "item".
bool stands_alone(std::string_view prose, std::size_t start, std::size_t end) {
  return (start == 0 || !is_word_character(unicode::previous(prose, start))) &&
         (end == prose.size() || !is_word_character(unicode::next(prose, end)));
}

// Walks back over white space, quotes and list marks to the first character that decides. In
// "done. - moreover" that is the full stop, so the word opens a sentence. Line breaks are skipped
// too, so a new line alone does not open one.
bool starts_sentence(std::string_view prose, std::size_t at) {
  while (at > 0) {
    const char32_t before = unicode::previous(prose, at);
    if (!unicode::is_whitespace(before) && !sentence_openers.contains(before)) {
      return sentence_enders.contains(before);
    }
  }
  return true;
}

Hit count_tell(std::string_view prose, const Tell& tell) {
  const bool anchored = tell.pattern.starts_with('^');
  Hit hit{.pattern = tell.pattern.substr(anchored ? 1 : 0), .hard = tell.hard};
  for (auto at = prose.find(hit.pattern); at != prose.npos; at = prose.find(hit.pattern, at)) {
    const auto end = at + hit.pattern.size();
    const bool counts = stands_alone(prose, at, end) && (!anchored || starts_sentence(prose, at));
    if (counts) ++hit.count;
    // A counted match is stepped over whole, so counted matches never overlap. A rejected one
    // moves on by a single byte, since a valid match may begin inside it.
    at = counts ? end : at + 1;
  }
  return hit;
}

std::string shown(const Hit& hit) {
  return hit.count > 1 ? fmt::format("\"{}\" ({}x)", hit.pattern, hit.count)
                       : fmt::format("\"{}\"", hit.pattern);
}

}  // namespace

const Catalogue& catalogue() {
  static const auto tells = json::read<Catalogue>(embedded::file("seed/prose-tells.json"));
  return tells;
}

std::vector<Hit> hits(std::string_view markdown) {
  const std::string prose = text::lower(without_code(markdown));
  std::vector<Hit> found;
  for (const Tell& tell : catalogue().tells) {
    if (Hit hit = count_tell(prose, tell); hit.count > 0) found.push_back(std::move(hit));
  }
  if (std::ranges::any_of(unicode::decode(prose), is_emoji)) found.push_back({"emoji", 1, true});
  // Pairs compare the hard flag first, so one hard hit outranks a soft one found nine times. Ties
  // keep the order in which they were found.
  std::ranges::stable_sort(found, std::greater{}, [](const Hit& hit) {
    return std::pair{hit.hard, hit.count};
  });
  return found;
}

std::optional<std::string> report(std::string_view markdown) {
  std::vector<std::string> hard;
  std::vector<std::string> soft;
  std::size_t soft_total = 0;
  for (const Hit& hit : hits(markdown)) {
    (hit.hard ? hard : soft).push_back(shown(hit));
    if (!hit.hard) soft_total += hit.count;
  }

  std::vector<std::string> findings;
  if (!hard.empty()) findings.push_back(text::join(hard, ", "));
  // The total counts occurrences, not distinct tells, and may equal the limit: with a limit of 3,
  // one word used twice and another used once still pass. Soft tells within the limit go
  // unmentioned even when a hard one is reported.
  if (const auto limit = catalogue().soft_limit; soft_total > limit) {
    findings.push_back(fmt::format("{} stock words where at most {} pass: {}", soft_total, limit,
                                   text::join(soft, ", ")));
  }
  if (findings.empty()) return std::nullopt;
  return text::join(findings, "; and ");
}

std::optional<std::string> objection(std::string_view markdown) {
  const auto found = report(markdown);
  if (!found) return std::nullopt;
  return fmt::format("{}{}. Replace each with plain words; do not add anything else.",
                     objection_opening, *found);
}

}  // namespace reva::prose
