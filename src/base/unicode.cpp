/*
 * Reads and writes UTF-8 one code point at a time with ICU's macros, and sorts code points into
 * classes by their Unicode properties. Readers share a byte offset that the caller owns and each
 * call moves, so a loop needs no other state. An invalid sequence is negative inside and becomes
 * `replacement` on the way out; validation uses the inner form, since a text may rightly contain
 * U+FFFD.
 */
#include "base/unicode.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace reva::unicode {
namespace {

constexpr std::size_t longest_sequence = U8_MAX_LENGTH;

const std::uint8_t* bytes_from(std::string_view text, std::size_t at) {
  return reinterpret_cast<const std::uint8_t*>(text.data()) + at;
}

/// Negative for an invalid sequence. ICU counts in 32 bits, so it is shown one sequence at a time.
UChar32 step(std::string_view text, std::size_t& at) {
  // `at` must be below `text.size()`: U8_NEXT reads its first byte before it looks at the length.
  const auto length = static_cast<std::int32_t>(std::min(text.size() - at, longest_sequence));
  const auto* bytes = bytes_from(text, at);
  std::int32_t used = 0;
  UChar32 character = 0;
  U8_NEXT(bytes, used, length, character);
  at += used;
  return character;
}

/// Passes over ASCII eight bytes at a time, so it may stop short of the first other byte.
std::size_t skip_ascii(std::string_view text, std::size_t at) {
  // The top bit of each of the eight bytes; ASCII leaves them all clear. The tail of fewer than
  // eight bytes is left to the caller.
  constexpr std::uint64_t high_bits = 0x8080'8080'8080'8080;
  for (std::uint64_t word = 0; text.size() - at >= sizeof word; at += sizeof word) {
    std::memcpy(&word, text.data() + at, sizeof word);
    if ((word & high_bits) != 0) break;
  }
  return at;
}

char32_t or_replacement(UChar32 character) {
  return character < 0 ? replacement : static_cast<char32_t>(character);
}

}  // namespace

char32_t next(std::string_view text, std::size_t& at) { return or_replacement(step(text, at)); }

char32_t previous(std::string_view text, std::size_t& at) {
  // `at` must be above 0. With `at` 10 the window starts at 6 and `position` is 4; a three-byte
  // character leaves `position` at 1, so `at` becomes 7.
  const std::size_t window = at - std::min(at, longest_sequence);
  const auto* bytes = bytes_from(text, window);
  auto position = static_cast<std::int32_t>(at - window);
  UChar32 character = 0;
  U8_PREV(bytes, 0, position, character);
  at = window + position;
  return or_replacement(character);
}

void append(std::string& text, char32_t character) {
  // The unsafe macro checks nothing, so values that UTF-8 cannot hold must be replaced before it
  // runs.
  if (character > 0x10FFFF || U_IS_SURROGATE(character)) character = replacement;
  char bytes[longest_sequence];
  std::size_t length = 0;
  U8_APPEND_UNSAFE(bytes, length, character);
  text.append(bytes, length);
}

std::u32string decode(std::string_view text) {
  std::u32string characters;
  for (std::size_t at = 0; at < text.size();) characters += next(text, at);
  return characters;
}

std::string encode(std::u32string_view characters) {
  std::string text;
  for (const char32_t character : characters) append(text, character);
  return text;
}

std::optional<std::size_t> first_invalid_byte(std::string_view bytes) {
  // The skip runs after each character, so a long ASCII run costs one step per eight bytes. It
  // never passes a non-ASCII byte, so `start` is exact.
  for (std::size_t at = 0; at < bytes.size(); at = skip_ascii(bytes, at)) {
    const std::size_t start = at;
    if (step(bytes, at) < 0) return start;
  }
  return std::nullopt;
}

std::string lossy(std::string_view bytes) {
  // Valid text is copied whole. Otherwise it is rebuilt: "a", a stray 0xFF and "b" grow from 3
  // bytes to 5.
  if (is_valid(bytes)) return std::string{bytes};
  std::string text;
  for (std::size_t at = 0; at < bytes.size();) append(text, next(bytes, at));
  return text;
}

bool is_whitespace(char32_t character) {
  // Answers for ASCII without a table lookup. The range includes the vertical tab, which
  // `ascii::is_space` leaves out.
  if (character < 0x80) return character == ' ' || (character >= '\t' && character <= '\r');
  return u_isUWhiteSpace(character);
}

bool is_alphabetic(char32_t character) { return u_isUAlphabetic(character); }
// Covers every number category, so "½" and "Ⅷ" count as well as decimal digits.
bool is_numeric(char32_t character) { return (U_GET_GC_MASK(character) & U_GC_N_MASK) != 0; }
bool is_alphanumeric(char32_t character) {
  return is_alphabetic(character) || is_numeric(character);
}
bool is_mark(char32_t character) { return (U_GET_GC_MASK(character) & U_GC_M_MASK) != 0; }
bool is_control(char32_t character) { return u_charType(character) == U_CONTROL_CHAR; }

bool is_format(char32_t character) { return u_charType(character) == U_FORMAT_CHAR; }

bool is_invisible(char32_t character) {
  // A variation selector such as U+FE0F is a mark by category, so only the second test finds it.
  return is_format(character) ||
         u_hasBinaryProperty(static_cast<UChar32>(character), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

bool is_bidi_control(char32_t character) {
  return u_hasBinaryProperty(static_cast<UChar32>(character), UCHAR_BIDI_CONTROL) != 0;
}

}  // namespace reva::unicode
