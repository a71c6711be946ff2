#pragma once

#include <charconv>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/unicode.hpp"

/// Operations on UTF-8 text. White space and case are Unicode's unless a name says `ascii`.
/// A returned view points into the argument.
namespace reva::text {

std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
std::string trimmed(std::string_view text);
bool is_blank(std::string_view text);
/// The trimmed text, or nothing when that is empty.
std::optional<std::string> non_blank(std::optional<std::string_view> text);
bool has_control(std::string_view text);

std::size_t char_count(std::string_view text);
std::string_view first_chars(std::string_view text, std::size_t count);
std::string_view last_chars(std::string_view text, std::size_t count);
/// At most `count` bytes, cut on a character boundary.
std::string_view first_bytes(std::string_view text, std::size_t count);

/// The text with each control character written as "\u001b", and each mark that turns the
/// direction of what follows as "\u202e": it starts no line of its own, moves no terminal's
/// cursor, and shows no words after it backwards. Every other character, an emoji joined by
/// U+200D or a word of Arabic among them, stays as it is.
std::string controls_escaped(std::string_view text);
/// How many characters of a given value a refusal or a log line quotes.
inline constexpr std::size_t quoted_chars = 200;
/// A value given from outside as a refusal or a log line quotes it: masked, its first
/// `quoted_chars` characters, then "…" where it is longer, and each control character written as
/// `controls_escaped` writes it, so that it neither floods the text nor starts a line of its own,
/// nor turns the words after it, nor shows a password.
std::string quoted(std::string_view value);

std::string lower(std::string_view text);
std::string upper(std::string_view text);
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
bool equal_ignoring_ascii_case(std::string_view left, std::string_view right);

/// The runs of characters between white space.
std::vector<std::string_view> words(std::string_view text);
std::size_t word_count(std::string_view text);
/// The words, with one space between each two.
std::string collapse_whitespace(std::string_view text);
/// Lines without their "\n" or "\r\n". A final line break starts no further line.
std::vector<std::string_view> lines(std::string_view text);
/// Every piece between separators, empty ones included.
std::vector<std::string_view> split(std::string_view text, std::string_view separator);
std::optional<std::pair<std::string_view, std::string_view>> split_once(std::string_view text,
                                                                        std::string_view separator);
std::optional<std::string_view> strip_prefix(std::string_view text, std::string_view prefix);
std::optional<std::string_view> strip_suffix(std::string_view text, std::string_view suffix);
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

template <class Range>
std::string join(const Range& pieces, std::string_view separator) {
  std::string joined;
  std::string_view between;
  for (const auto& piece : pieces) joined.append(std::exchange(between, separator)).append(piece);
  return joined;
}

/// Replaces each "{{name}}" in one pass, so a value is never searched for further names.
/// A name that the form does not hold is a programming error.
std::string fill(std::string_view form,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> values);

/// The whole text as a decimal number that fits `Number`; a leading "+" is allowed.
template <class Number>
std::optional<Number> parse(std::string_view text) {
  if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
  Number number{};
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (failure != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return number;
}

}  // namespace reva::text
