/*
 * Rewrites a secret in ways that Markdown, HTML or invisible characters can change its bytes while
 * a reader still sees the same text. The secret is decoded into characters, which are rewritten
 * one by one or have marks put between them, and encoded again. Forms that come out unchanged are
 * dropped.
 */
#include "support/secret_forms.hpp"

#include <fmt/core.h>

#include "base/unicode.hpp"

namespace reva::test {
namespace {

// The range check comes first because the search takes a char: without it, U+012E could be cut
// down to 0x2E and pass for a full stop.
bool is_punctuation(char32_t c) {
  return c < 0x80 && std::string_view{"!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"}.contains(c);
}

/// The name HTML gives a character of ASCII's punctuation, where it has one.
std::string_view name_of(char32_t c) {
  switch (c) {
    case '_': return "lowbar";
    case '&': return "amp";
    case '.': return "period";
    case '/': return "sol";
    case ':': return "colon";
    case '=': return "equals";
    case '+': return "plus";
    case '@': return "commat";
    case '"': return "quot";
    case '\\': return "bsol";
    case '$': return "dollar";
    case '%': return "percnt";
    case '#': return "num";
    // An empty name tells the caller to write the character as itself, as happens with a hyphen.
    default: return {};
  }
}

/// `secret` with each character written by `write`.
template <class Write>
std::string each(std::string_view secret, Write write) {
  std::string out;
  for (const char32_t c : unicode::decode(secret)) out += write(c);
  return out;
}

std::string as_itself(char32_t c) { return unicode::encode(std::u32string(1, c)); }

/// `secret` with `mark` after every `every` characters, never at its start or its end.
std::string with_inside(std::string_view secret, std::string_view mark, std::size_t every) {
  const auto characters = unicode::decode(secret);
  std::string out;
  for (std::size_t at = 0; at < characters.size(); ++at) {
    // With `every` at 3, "abcdefg" gets a mark before "d" and another before "g".
    if (at > 0 && at % every == 0) out += mark;
    out += as_itself(characters[at]);
  }
  return out;
}

}  // namespace

std::vector<WrittenForm> written_forms(std::string_view secret) {
  // Kept at 1 or more because it serves as a divisor. Eight characters give 4 and a single mark in
  // the middle; five give 2, and so two marks, after the second and the fourth.
  const auto half = std::max<std::size_t>(unicode::decode(secret).size() / 2, 1);
  // In the first four forms an underscore becomes a backslash and itself, then a reference to 95,
  // then one to hexadecimal 5F, then one to the name "lowbar".
  const WrittenForm forms[] = {
      {"Markdown-escaped",
       each(secret, [](char32_t c) { return (is_punctuation(c) ? "\\" : "") + as_itself(c); })},
      {"as decimal references",
       each(secret,
            [](char32_t c) { return fmt::format("&#{};", static_cast<std::uint32_t>(c)); })},
      {"as hexadecimal references",
       each(secret,
            [](char32_t c) { return fmt::format("&#x{:X};", static_cast<std::uint32_t>(c)); })},
      {"with its punctuation named", each(secret,
                                          [](char32_t c) {
                                            const auto name = name_of(c);
                                            return name.empty() ? as_itself(c)
                                                                : fmt::format("&{};", name);
                                          })},
      {"with a zero-width space inside", with_inside(secret, "\u200B", half)},
      {"with soft hyphens inside", with_inside(secret, "\u00AD", 3)},
      {"with a word joiner inside", with_inside(secret, "\u2060", half)},
  };
  std::vector<WrittenForm> written;
  for (const auto& form : forms) {
    // A secret without punctuation has no escaped or named form of its own, and one of three
    // characters or fewer takes no soft hyphen.
    if (form.text != secret) written.push_back(form);
  }
  return written;
}

}  // namespace reva::test
