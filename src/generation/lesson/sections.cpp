/*
 * Finds the ten known section headings in a lesson's Markdown and uses them to count words, cut a
 * body into sections, join it again or mend the headings. Each pass over a body goes through scan,
 * which marks the lines of code fences so that no heading is seen in them. Counting and splitting
 * want the exact heading, so a body whose headings may be off needs normalize_course_headings
 * first. A section is known by its index, which means the same in section_titles, SectionCounts
 * and SplitBody.
 */
#include "generation/lesson/sections.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "base/text.hpp"

namespace reva::generator {
namespace {

constexpr std::size_t max_heading_level = 6;

struct Line {
  std::string_view text;
  /// A fence marker, or what stands between two.
  bool fenced;
};

/// The lines, each with any carriage return it ends in.
std::vector<Line> scan(std::string_view markdown) {
  auto texts = text::split(markdown, "\n");
  // What follows a final newline is not a line: "a\n" splits into "a" and "", and the second is
  // dropped.
  if (texts.back().empty()) texts.pop_back();

  std::vector<Line> lines;
  // Holds the three characters that opened the fence, and is empty outside one. A line of tildes
  // within a block of backticks therefore does not close it.
  std::string_view open_fence;
  for (const auto line : texts) {
    const auto start = text::trim_start(line).substr(0, 3);
    const bool marker = open_fence.empty() ? start == "```" || start == "~~~" : start == open_fence;
    if (marker) open_fence = open_fence.empty() ? start : std::string_view{};
    // At a closing marker open_fence is already cleared, so marker has to be tested as well for
    // that line to count as fenced.
    lines.push_back({line, marker || !open_fence.empty()});
  }
  return lines;
}

template <class Matches>
std::optional<std::size_t> find_section(Matches matches) {
  const auto found = std::ranges::find_if(section_titles, matches);
  if (found == section_titles.end()) return std::nullopt;
  return static_cast<std::size_t>(found - section_titles.begin());
}

/// The section whose heading this is, letter for letter.
std::optional<std::size_t> exact_heading(const Line& line) {
  const auto title = text::strip_prefix(text::trim(line.text), "## ");
  if (line.fenced || !title) return std::nullopt;
  return find_section([&](std::string_view known) { return known == *title; });
}

/// The section that this heading names, at any level and in any letter case.
std::optional<std::size_t> loose_heading(const Line& line, bool (*is_gap)(char32_t)) {
  const auto heading = text::trim(line.text);
  // A blank line, or one of nothing but #, gives npos, which the test against max_heading_level
  // turns away.
  std::size_t at = heading.find_first_not_of('#');
  if (line.fenced || at == 0 || at > max_heading_level) return std::nullopt;
  // The call moves at past the gap, so the title starts right after it. "#Core mechanics" has no
  // gap and is not taken as a heading.
  if (!is_gap(unicode::next(heading, at))) return std::nullopt;
  auto title = heading.substr(at);
  // Drops closing marks too: "### core mechanics ##" comes down to "core mechanics", which is
  // index 2.
  title = text::trim(title.substr(0, title.find_last_not_of('#') + 1));
  return find_section(
      [&](std::string_view known) { return text::equal_ignoring_ascii_case(known, title); });
}

bool is_space_or_tab(char32_t c) { return c == ' ' || c == '\t'; }

// due equals section_count when a known heading turns up after all ten were found, so it must be
// tested before it indexes the titles.
std::string out_of_order(std::size_t found, std::size_t due) {
  return fmt::format(
      "course section ## {} is out of order; expected {}", section_titles[found],
      due < section_count ? fmt::format("## {}", section_titles[due]) : "the end of the lesson");
}

}  // namespace

std::string shown_section_title(std::string_view heading, std::string_view level) {
  const auto title = text::trim(heading);
  if (level != "beginner") return std::string{title};
  const auto lowered = text::lower(title);
  for (std::size_t index = 0; index < section_count; ++index) {
    if (text::lower(section_titles[index]) == lowered) {
      return std::string{beginner_section_titles[index]};
    }
  }
  return std::string{title};
}

// due is the heading wanted next, so due - 1 is the section being read. Words before the first
// heading are not counted, while those in code fences are. A skipped heading is reported as an
// order error once a later one appears: "Core mechanics" straight after "Why this matters" gives
// "expected ## The simple version".
std::expected<SectionCounts, std::string> course_section_word_counts(std::string_view body) {
  SectionCounts counts{};
  std::size_t due = 0;
  for (const Line& line : scan(body)) {
    if (const auto section = exact_heading(line)) {
      if (*section != due) return std::unexpected{out_of_order(*section, due)};
      ++due;
    } else if (due > 0) {
      counts[due - 1] += text::word_count(line.text);
    }
  }
  if (due < section_count) {
    return std::unexpected{
        fmt::format("course missing required section ## {}", section_titles[due])};
  }
  return counts;
}

SplitBody split_course_sections(std::string_view body) {
  SplitBody split;
  std::string* current = &split.preamble;
  std::size_t due = 0;
  for (const Line& line : scan(body)) {
    // A heading out of turn stays as text in the current section. Once all ten are found due is
    // 10, which no index equals, so the array is not overrun.
    if (exact_heading(line) == due) {
      current = &split.sections[due++];
    } else {
      current->append(line.text).push_back('\n');
    }
  }
  return split;
}

std::string rebuild_course_body(const SplitBody& body) {
  std::string markdown{text::trim_end(body.preamble)};
  for (std::size_t index = 0; index < section_count; ++index) {
    if (!markdown.empty()) markdown += "\n\n";
    markdown += fmt::format("## {}\n\n{}", section_titles[index], text::trim(body.sections[index]));
  }
  return markdown + '\n';
}

std::string extract_single_section(std::string_view answer) {
  std::vector<std::string_view> kept;
  for (const Line& line : scan(answer)) {
    const bool heading = loose_heading(line, is_space_or_tab).has_value();
    // Blank lines and section headings are skipped until some text is kept. After that, the next
    // section heading ends the answer.
    if (kept.empty() && (heading || text::is_blank(line.text))) continue;
    if (heading) break;
    kept.push_back(text::strip_suffix(line.text, "\r").value_or(line.text));
  }
  return text::trimmed(text::join(kept, "\n"));
}

// Running this on its own result changes nothing, so it can follow every rewrite. A repeated
// heading gets "###", which exact_heading does not match, and its text then stays with the section
// around it.
std::string normalize_course_headings(std::string_view body) {
  std::array<bool, section_count> seen{};
  std::vector<std::string> lines;
  for (const Line& line : scan(body)) {
    if (const auto section = loose_heading(line, unicode::is_whitespace)) {
      const bool repeated = std::exchange(seen[*section], true);
      lines.push_back(fmt::format("{} {}", repeated ? "###" : "##", section_titles[*section]));
    } else {
      lines.emplace_back(line.text);
    }
  }
  return text::join(lines, "\n") + (body.ends_with('\n') ? "\n" : "");
}

}  // namespace reva::generator
