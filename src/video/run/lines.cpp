/*
 * Turns raw tool output into lines fit to show and decides which are worth showing. clean strips
 * terminal codes, steady cuts what merely animates, and Shown::fresh compares a line's steady form
 * and percentage with those of the last line it let through.
 */
#include "video/run/lines.hpp"

#include "base/text.hpp"
#include "base/unicode.hpp"

namespace reva::video::run {

std::string clean(std::string_view text) {
  std::string kept;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '\x1b') {
      ++at;
      if (at >= text.size()) break;
      // A sequence such as ESC[31m runs to its first byte from 64 to 126, here the m.
      if (text[at] == '[') {
        ++at;
        while (at < text.size() && !(text[at] >= 64 && text[at] <= 126)) ++at;
        ++at;
      } else if (text[at] == ']') {
        ++at;
        while (at < text.size() && text[at] != '\x07' && text[at] != '\x1b') ++at;
        // The sequence ends with BEL, one byte, or with ESC and a backslash, two.
        at += at < text.size() && text[at] == '\x1b' ? 2 : 1;
      } else {
        std::size_t next = at;
        unicode::next(text, next);
        at = next;
      }
      continue;
    }
    const char32_t character = unicode::next(text, at);
    if ((character < 32 && character != '\t') || (character >= 127 && character <= 159)) continue;
    unicode::append(kept, character);
  }
  return text::trimmed(kept);
}

std::string_view steady(std::string_view line) {
  // The frames of a spinner, in terminals that draw Unicode and those that don't, and its gap.
  for (const std::string_view frame :
       {"\u25D2", "\u25D0", "\u25D3", "\u25D1", "\u2022", "o", "O", "0"}) {
    // Two spaces must follow, so a word that starts with o stays whole.
    if (line.starts_with(frame) && line.substr(frame.size()).starts_with("  ")) {
      line = text::trim_start(line.substr(frame.size()));
      break;
    }
  }
  while (line.ends_with('.')) line.remove_suffix(1);
  return line;
}

bool Shown::fresh(std::string_view line) {
  const auto bare = steady(line);
  if (bare == last) return false;
  std::optional<std::uint32_t> found;
  if (const auto sign = line.find('%'); sign != std::string_view::npos) {
    auto start = sign;
    while (start > 0 && ascii::is_digit(line[start - 1])) --start;
    if (const auto digits = sign - start; digits >= 1 && digits <= 3) {
      found = text::parse<std::uint32_t>(line.substr(start, digits));
    }
  }
  // A line whose percentage is unchanged is held back even if its other text moved, and the stored
  // state stays as it was.
  if (found && had_percent && *found == percent) return false;
  last = std::string{bare};
  had_percent = found.has_value();
  percent = found.value_or(0);
  return true;
}

}  // namespace reva::video::run
