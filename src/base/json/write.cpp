/*
 * Turns single values into JSON text and keeps track of commas and indentation. Strings are copied
 * in runs of plain bytes, with an escape or a decoded character between runs. `free_form` hands
 * arrays and objects to `write_to`, which comes back to it for each `Json` inside, so nesting is
 * handled by recursion. `open`, `item`, `key` and `close` share `depth_` and `just_opened_`, and
 * must be called in matching pairs and in order.
 */
#include "base/json/write.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <fmt/core.h>

#include "base/text.hpp"

namespace reva::json {
namespace {

bool is_plain(unsigned char byte) {
  return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

void append_escaped(std::string& text, char32_t character) {
  switch (character) {
    case '"': text += "\\\""; break;
    case '\\': text += "\\\\"; break;
    case '\b': text += "\\b"; break;
    case '\f': text += "\\f"; break;
    case '\n': text += "\\n"; break;
    case '\r': text += "\\r"; break;
    case '\t': text += "\\t"; break;
    default:
      if (character < 0x20) {
        text += fmt::format("\\u{:04x}", static_cast<unsigned>(character));
      } else {
        unicode::append(text, character);
      }
  }
}

/// Whether any of eight bytes needs a look of its own: a control or non-ASCII byte, '"' or '\\'.
bool has_special(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101'0101'0101'0101;
  constexpr std::uint64_t high_bits = 0x8080'8080'8080'8080;
  // The high bit of a byte survives when that byte is zero, so XOR with a repeated character finds
  // that character. A borrow can also mark the byte above a real match, which does no harm: the
  // answer covers the word as a whole.
  const auto has_zero = [](std::uint64_t bytes) { return (bytes - ones) & ~bytes & high_bits; };
  const std::uint64_t control = (word - 0x20 * ones) & ~word & high_bits;
  return ((word & high_bits) | control | has_zero(word ^ ('"' * ones)) |
          has_zero(word ^ ('\\' * ones))) != 0;
}

/// The length of the run of plain bytes at `at`, eight at a time where it can.
std::size_t plain_run(std::string_view value, std::size_t at) {
  const std::size_t start = at;
  // Stops at the first word with a special byte; the byte loop below then finds its exact place
  // and also handles a tail shorter than eight bytes. `at` must not exceed the size, or the
  // subtraction wraps.
  for (std::uint64_t word = 0; value.size() - at >= sizeof word; at += sizeof word) {
    std::memcpy(&word, value.data() + at, sizeof word);
    if (has_special(word)) break;
  }
  while (at < value.size() && is_plain(value[at])) ++at;
  return at - start;
}

// The buffer suffices only because `real` keeps the fixed form to sizes below 1e16; 1e300 written
// that way would need 301 digits.
std::string shortest(double value, std::chars_format form) {
  std::array<char, 32> digits;
  return {digits.data(),
          std::to_chars(digits.data(), digits.data() + digits.size(), value, form).ptr};
}

}  // namespace

void Writer::string(std::string_view value) {
  text_ += '"';
  for (std::size_t at = 0; at < value.size();) {
    const std::size_t run = plain_run(value, at);
    text_.append(value.data() + at, run);
    at += run;
    // `unicode::next` has to move `at` forward, since a special byte gives an empty run and
    // nothing else would end the loop.
    if (at < value.size()) append_escaped(text_, unicode::next(value, at));
  }
  text_ += '"';
}

void Writer::integer(std::int64_t value) { append_number(value); }
void Writer::integer(std::uint64_t value) { append_number(value); }

template <std::integral T>
void Writer::append_number(T value) {
  std::array<char, 24> digits;
  text_.append(digits.data(),
               std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr);
}

// A real keeps a point or an exponent, so it never reads back as an integer: 1 gives `1.0`, 1e16
// gives `1e+16`. JSON has no infinity or NaN, hence `null`. The zero that pads a short negative
// exponent is dropped: `1e-07` becomes `1e-7`.
void Writer::real(double value) {
  if (!std::isfinite(value)) return verbatim("null");
  if (const double size = std::abs(value); size == 0 || (size >= 1e-5 && size < 1e16)) {
    const auto plain = shortest(value, std::chars_format::fixed);
    text_.append(plain).append(plain.contains('.') ? "" : ".0");
  } else {
    text_ += text::replace_all(shortest(value, std::chars_format::scientific), "e-0", "e-");
  }
}

void Writer::free_form(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean: return write_to(*this, value.get<bool>());
    case Json::value_t::number_integer: return integer(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: return integer(value.get<std::uint64_t>());
    case Json::value_t::number_float: return real(value.get<double>());
    case Json::value_t::string: return string(value.get_ref<const std::string&>());
    case Json::value_t::array: return write_to(*this, value.get_ref<const Json::array_t&>());
    case Json::value_t::object: return write_to(*this, value.get_ref<const Json::object_t&>());
    default: return verbatim("null");
  }
}

void Writer::open(char bracket) {
  text_ += bracket;
  ++depth_;
  just_opened_ = true;
}

void Writer::item() {
  if (!std::exchange(just_opened_, false)) text_ += ',';
  break_line();
}

void Writer::key(std::string_view name) {
  item();
  string(name);
  text_ += layout_ == Layout::Pretty ? ": " : ":";
}

void Writer::close(char bracket) {
  --depth_;
  // Clearing the flag here matters to the parent: in `[[],1]` the inner list closes without an
  // item, and the 1 must still get its comma. An empty pair stays on one line.
  if (!std::exchange(just_opened_, false)) break_line();
  text_ += bracket;
}

void Writer::break_line() {
  if (layout_ == Layout::Pretty) text_.append("\n").append(2 * depth_, ' ');
}

}  // namespace reva::json
