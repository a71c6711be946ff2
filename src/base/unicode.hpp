#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// Characters are Unicode code points, and texts are UTF-8.
namespace reva::unicode {

inline constexpr char32_t replacement = U'\uFFFD';

/// The character at byte `at`, which moves past it. An invalid sequence reads as `replacement`.
char32_t next(std::string_view text, std::size_t& at);
/// The character that ends at byte `at`, which moves to its start.
char32_t previous(std::string_view text, std::size_t& at);
void append(std::string& text, char32_t character);

std::u32string decode(std::string_view text);
std::string encode(std::u32string_view characters);

/// The byte offset of the first sequence that is not UTF-8.
std::optional<std::size_t> first_invalid_byte(std::string_view bytes);
inline bool is_valid(std::string_view bytes) { return !first_invalid_byte(bytes); }
/// The bytes as text, with one `replacement` for each maximal invalid sequence.
std::string lossy(std::string_view bytes);

bool is_whitespace(char32_t character);
bool is_alphabetic(char32_t character);
bool is_numeric(char32_t character);
bool is_alphanumeric(char32_t character);
/// A combining mark: an accent, a vowel sign or a virama, which belongs to the letter before it.
bool is_mark(char32_t character);
bool is_control(char32_t character);
/// A character that only steers how others are shown: a joiner, a direction mark or override,
/// a soft hyphen, a byte order mark.
bool is_format(char32_t character);
/// A character that a reader does not see: a format character, or one shown as nothing (a
/// zero-width space, a variation selector, a combining grapheme joiner, a Hangul filler).
bool is_invisible(char32_t character);
/// A format character that changes the order in which text around it is shown: a direction
/// mark, embedding, override or isolate. "\u202Eexe.txt" shows as "txt.exe".
bool is_bidi_control(char32_t character);

}  // namespace reva::unicode

/// Unlike <cctype>, these ignore the locale and take any `char` or code point.
namespace reva::ascii {

constexpr bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
constexpr bool is_upper(char32_t c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_lower(char32_t c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_alpha(char32_t c) { return is_upper(c) || is_lower(c); }
constexpr bool is_alnum(char32_t c) { return is_alpha(c) || is_digit(c); }
constexpr bool is_space(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}
constexpr char lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char upper(char c) { return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace reva::ascii
