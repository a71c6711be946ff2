/*
 * Reads the hint line that opens a section, counts diagrams and divides a lesson's minutes.
 * parse_hint_line strips the line piece by piece from the front with take_while. The other hint
 * functions build on it through section_hint, so they agree on what counts as a hint.
 */
#include "generation/lesson/shape.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "base/text.hpp"

namespace reva::lesson_shape {
namespace {

constexpr std::u32string_view about_signs = U"~≈";
constexpr std::u32string_view separators = U"-:|·–—•";

/// Removes the leading characters that satisfy `wanted`, and returns them.
template <class Predicate>
std::string_view take_while(std::string_view& text, Predicate wanted) {
  std::size_t end = 0;
  // The call to next moves at even when the character is not wanted, so end follows only after a
  // match and stays in front of the first unwanted character.
  for (std::size_t at = 0; at < text.size() && wanted(unicode::next(text, at));) end = at;
  const auto taken = text.substr(0, end);
  text.remove_prefix(end);
  return taken;
}

bool is_emphasis(char mark) { return mark == '*' || mark == '_'; }

std::optional<std::string_view> inside_emphasis(std::string_view line) {
  // A lone "*" is both first and last character. Without the length test it would pass, and size()
  // - 2 would wrap around.
  if (line.size() < 2 || !is_emphasis(line.front()) || line.back() != line.front()) {
    return std::nullopt;
  }
  return text::trim(line.substr(1, line.size() - 2));
}

std::optional<std::string_view> after_unit(std::string_view text) {
  // The longest unit comes first, or "minutes" would match "min" and leave "utes" in the hint's
  // text.
  for (const auto* unit : {"minutes", "mins", "min"}) {
    if (const auto rest = text::strip_prefix(text, unit)) return rest;
  }
  return std::nullopt;
}

std::string_view first_line(std::string_view section) {
  section = text::trim_start(section);
  return text::trim_end(section.substr(0, section.find('\n')));
}

}  // namespace

// "*~2 min · What to look for.*" loses its asterisks, the "~", the digits, the unit and the
// separator in turn, which gives 2 and "What to look for." The about sign and the separator may be
// absent, but a line without number, unit or text is no hint.
std::optional<Hint> parse_hint_line(std::string_view line) {
  auto rest = inside_emphasis(text::trim(line));
  if (!rest) return std::nullopt;
  take_while(*rest, [](char32_t c) { return about_signs.contains(c); });
  take_while(*rest, unicode::is_whitespace);
  const auto minutes = text::parse<std::uint32_t>(take_while(*rest, ascii::is_digit));
  rest = after_unit(text::trim_start(*rest));
  if (!minutes || !rest) return std::nullopt;
  take_while(*rest, [](char32_t c) { return unicode::is_whitespace(c) || separators.contains(c); });
  if (rest->empty()) return std::nullopt;
  return Hint{*minutes, std::string{*rest}};
}

std::optional<Hint> section_hint(std::string_view section) {
  return parse_hint_line(first_line(section));
}

std::vector<std::string_view> missing_hints(std::span<const std::string_view> names,
                                            std::span<const std::string> sections) {
  std::vector<std::string_view> missing;
  for (std::size_t index = 0; index < std::min(names.size(), sections.size()); ++index) {
    if (!section_hint(sections[index])) missing.push_back(names[index]);
  }
  return missing;
}

// A hint in the rewrite wins over the earlier one. The old line is put back only if the rewrite
// has none.
std::string keep_hint(std::string_view before, std::string_view after) {
  if (section_hint(after) || !section_hint(before)) return std::string{after};
  return fmt::format("{}\n\n{}", first_line(before), text::trim_start(after));
}

std::size_t diagram_count(std::string_view markdown) {
  const auto opens_diagram = [](std::string_view line) {
    const auto folded = text::ascii_lower(text::trim(line));
    return folded.starts_with("```mermaid") || folded.starts_with("~~~mermaid");
  };
  return static_cast<std::size_t>(std::ranges::count_if(text::lines(markdown), opens_diagram));
}

SessionPlan SessionPlan::for_minutes(std::int64_t minutes) {
  minutes = std::clamp(minutes, min_lesson_minutes, max_lesson_minutes);
  // Both divisions round down and practice takes what is left, so the three parts add up to the
  // clamped length. For 45 minutes that is 21 to learn, 9 to check and 15 to practise; a request
  // for 20 is planned as 30.
  const auto learn = minutes * 47 / 100;
  const auto check = minutes / 5;
  return {
      .learn_minutes = learn, .practice_minutes = minutes - learn - check, .check_minutes = check};
}

}  // namespace reva::lesson_shape
