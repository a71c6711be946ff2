/*
 * Cuts, counts, splits and rewrites UTF-8 text, stepping by character with `unicode::next` and
 * `unicode::previous` where a cut must not fall inside one. What comes back as a
 * `std::string_view` is a part of the caller's bytes and lives no longer than they do; a
 * `std::string` is a copy. Splitting rests on `split_once`: `lines`, `split` and `fill` loop over
 * it, and `replace_all` goes through `split`. Nothing is kept between calls.
 */
#include "base/text.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>

#include <fmt/core.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>

#include "base/incoming.hpp"
#include "base/lists.hpp"

namespace reva::text {
namespace {

constexpr auto npos = std::string_view::npos;

using CaseMap = void (*)(const char* locale, std::uint32_t options, icu::StringPiece source,
                         icu::ByteSink& sink, icu::Edits*, UErrorCode&);

// Writes through a sink that grows, as a change of case may change the length: `ß` in capitals is
// `SS`. A failure that ICU reports is thrown, so no half-mapped text is returned.
std::string map_case(std::string_view text, CaseMap map) {
  constexpr const char* root_locale = "";
  std::string mapped;
  icu::StringByteSink<std::string> sink{&mapped};
  UErrorCode status = U_ZERO_ERROR;
  map(root_locale, 0, {text.data(), static_cast<std::int32_t>(text.size())}, sink, nullptr, status);
  if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
  return mapped;
}

std::string map_bytes(std::string_view text, char (*map)(char)) {
  std::string mapped{text};
  std::ranges::transform(mapped, mapped.begin(), map);
  return mapped;
}

}  // namespace

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

std::string_view trim_start(std::string_view text) {
  for (std::size_t at = 0; !text.empty() && unicode::is_whitespace(unicode::next(text, at));) {
    // `next` has moved `at` past the blank just read; the exchange drops those bytes and sets `at`
    // back to 0, the start of the shortened text.
    text.remove_prefix(std::exchange(at, 0));
  }
  return text;
}

std::string_view trim_end(std::string_view text) {
  // `previous` moves `at` back to where the last character begins, so cutting there drops the
  // whole of it, however many bytes it has.
  for (auto at = text.size(); at > 0 && unicode::is_whitespace(unicode::previous(text, at));) {
    text = text.substr(0, at);
  }
  return text;
}

std::string trimmed(std::string_view text) { return std::string{trim(text)}; }

bool is_blank(std::string_view text) { return trim_start(text).empty(); }

std::optional<std::string> non_blank(std::optional<std::string_view> text) {
  if (!text || is_blank(*text)) return std::nullopt;
  return trimmed(*text);
}

bool has_control(std::string_view text) {
  return std::ranges::any_of(unicode::decode(text), unicode::is_control);
}

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) unicode::next(text, at);
  return count;
}

std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (; count > 0 && end < text.size(); --count) unicode::next(text, end);
  return text.substr(0, end);
}

namespace {

/// The text with each character that `escape` picks written as "\u001b".
template <class Escape>
std::string escaped(std::string_view text, Escape escape) {
  // Only what `escape` picks changes: a backslash already in the text stays single, so the result
  // is for showing, not for decoding back.
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto character = unicode::next(text, at);
    if (escape(character)) {
      shown += fmt::format("\\u{:04x}", static_cast<std::uint32_t>(character));
    } else {
      unicode::append(shown, character);
    }
  }
  return shown;
}

}  // namespace

std::string controls_escaped(std::string_view text) { return escaped(text, unicode::is_control); }

std::string quoted(std::string_view value) {
  // Masked before the cut, which could leave a password's start without the rest of its address.
  const auto masked = incoming::report(value);
  const auto kept = first_chars(masked, quoted_chars);
  const auto shown_otherwise = [](char32_t character) {
    return unicode::is_control(character) || unicode::is_bidi_control(character);
  };
  // Escaped after the cut, so `quoted_chars` counts characters of the masked text and no escape is
  // cut in half; what is shown may be longer. The sizes compared are both from before escaping, so
  // the ellipsis appears only where something was cut off.
  return escaped(kept, shown_otherwise) + (kept.size() < masked.size() ? "…" : "");
}

std::string_view last_chars(std::string_view text, std::size_t count) {
  std::size_t start = text.size();
  for (; count > 0 && start > 0; --count) unicode::previous(text, start);
  return text.substr(start);
}

std::string_view first_bytes(std::string_view text, std::size_t count) {
  if (count >= text.size()) return text;
  // The byte at `count` is the first one left out; while it continues a character, the cut moves
  // back to that character's start. For `aü` (61 C3 BC) and a count of 2, BC is left out, so the
  // cut moves to 1 and gives `a`.
  const auto continues_a_character = [](char byte) { return (byte & 0xC0) == 0x80; };
  while (count > 0 && continues_a_character(text[count])) --count;
  return text.substr(0, count);
}

std::string lower(std::string_view text) { return map_case(text, icu::CaseMap::utf8ToLower); }
std::string upper(std::string_view text) { return map_case(text, icu::CaseMap::utf8ToUpper); }
std::string ascii_lower(std::string_view text) { return map_bytes(text, ascii::lower); }
std::string ascii_upper(std::string_view text) { return map_bytes(text, ascii::upper); }

bool equal_ignoring_ascii_case(std::string_view left, std::string_view right) {
  return std::ranges::equal(left, right, {}, ascii::lower, ascii::lower);
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> found;
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size();) {
    // `end` is where this character begins and `at` where the next one does. Between two blanks in
    // a row `end` equals `start`, so no empty word is kept.
    const std::size_t end = at;
    if (!unicode::is_whitespace(unicode::next(text, at))) continue;
    if (end > start) found.push_back(text.substr(start, end - start));
    start = at;
  }
  if (start < text.size()) found.push_back(text.substr(start));
  return found;
}

std::size_t word_count(std::string_view text) { return words(text).size(); }

std::string collapse_whitespace(std::string_view text) { return join(words(text), " "); }

std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> found;
  while (const auto cut = split_once(text, "\n")) {
    found.push_back(strip_suffix(cut->first, "\r").value_or(cut->first));
    text = cut->second;
  }
  // A line break at the end opens no further line, while an empty line between others is kept:
  // `a\r\n\nb\n` gives `a`, an empty line and `b`.
  if (!text.empty()) found.push_back(text);
  return found;
}

std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  while (const auto cut = split_once(text, separator)) {
    pieces.push_back(cut->first);
    text = cut->second;
  }
  // The rest is a piece even when empty, so there is at least one: `a,,b,` split at `,` gives `a`,
  // an empty piece, `b` and an empty piece.
  pieces.push_back(text);
  return pieces;
}

std::optional<std::pair<std::string_view, std::string_view>> split_once(
    std::string_view text, std::string_view separator) {
  // An empty separator counts as not found. `find` would match it at 0 and leave the text as long
  // as before, and the loop in `split` would never end.
  const auto at = separator.empty() ? npos : text.find(separator);
  if (at == npos) return std::nullopt;
  return std::pair{text.substr(0, at), text.substr(at + separator.size())};
}

std::optional<std::string_view> strip_prefix(std::string_view text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return std::nullopt;
  return text.substr(prefix.size());
}

std::optional<std::string_view> strip_suffix(std::string_view text, std::string_view suffix) {
  if (!text.ends_with(suffix)) return std::nullopt;
  return text.substr(0, text.size() - suffix.size());
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  return join(split(text, from), to);
}

std::string fill(std::string_view form,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  using Value = std::pair<std::string_view, std::string_view>;
  std::string filled;
  std::set<std::string_view> used;
  while (const auto opened = split_once(form, "{{")) {
    const auto closed = split_once(opened->second, "}}");
    const auto* value = closed ? lists::find(values, closed->first, &Value::first) : nullptr;
    // Where no value has the name, only the braces are written and reading goes on right after
    // them, so a later place is still found: with `name` as `Ada`, `{{x {{name}}` gives `{{x Ada`.
    // A value put in is not read again, so braces inside it stay as they are.
    filled.append(opened->first).append(value ? value->second : "{{");
    form = value ? closed->second : opened->second;
    if (value) used.insert(value->first);
  }
  // A name may stand in the form more than once, but one that stands nowhere is a caller's mistake
  // and throws.
  for (const auto& [name, value] : values) {
    if (!used.contains(name)) throw std::logic_error(fmt::format("no place for {{{{{}}}}}", name));
  }
  return filled.append(form);
}

}  // namespace reva::text
