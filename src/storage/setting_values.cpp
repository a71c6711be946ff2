/*
 * Tests whether a setting's text has the form that its declaration names. `line` and `text` share
 * `plain`, which refuses invalid UTF-8 and direction controls and lets them choose which other
 * characters are unwanted.
 */
#include "storage/setting_values.hpp"

#include <algorithm>
#include <cmath>

#include "base/json.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "base/unicode.hpp"

namespace reva::db::values {
namespace {

/// Valid UTF-8 without a character that `unwanted` names.
template <class Unwanted>
bool plain(std::string_view value, const Unwanted& unwanted) {
  // Comes first, so that only valid UTF-8 is decoded.
  if (!unicode::is_valid(value)) return false;
  return std::ranges::none_of(unicode::decode(value), [&](char32_t character) {
    return unwanted(character) || unicode::is_bidi_control(character);
  });
}

}  // namespace

bool flag(std::string_view value) { return value == "1"; }

bool yes_or_no(std::string_view value) { return value == "1" || value == "0"; }

bool line(std::string_view value) { return plain(value, unicode::is_control); }

bool text(std::string_view value) {
  return plain(value, [](char32_t character) {
    return unicode::is_control(character) && character != U'\n' && character != U'\t';
  });
}

bool count(std::string_view value) {
  // The digit test keeps out signs and spaces, but holds for an empty text, hence the first
  // condition. Parsing then refuses what exceeds 64 bits.
  return !value.empty() && std::ranges::all_of(value, ascii::is_digit) &&
         reva::text::parse<std::uint64_t>(value).has_value();
}

bool amount(std::string_view value) {
  // Keeps out words such as "inf" and "nan". The signs are needed for exponents: "1.5e+3" passes,
  // while "-1" fails at the comparison below.
  if (value.empty() || !std::ranges::all_of(value, [](char c) {
        return ascii::is_digit(c) || c == '.' || c == 'e' || c == '+' || c == '-';
      })) {
    return false;
  }
  const auto number = reva::text::parse<double>(value);
  return number && std::isfinite(*number) && *number >= 0;
}

bool time(std::string_view value) { return time::parse_rfc3339(value).has_value(); }

bool json(std::string_view value) { return json::try_parse(value).has_value(); }

}  // namespace reva::db::values
