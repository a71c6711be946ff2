#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

/// The ten sections of an engineering lesson. A line inside a code fence is never a heading.
namespace reva::generator {

inline constexpr std::size_t section_count = 10;

inline constexpr std::array<std::string_view, section_count> section_titles{
    "Why this matters",
    "The simple version",
    "Core mechanics",
    "Mental model",
    "Runnable experiment",
    "Production architecture lens",
    "Trade-offs and failure modes",
    "Migration and observability",
    "Practical exercise",
    "Key takeaways"};

/// How a beginner's lesson heads each section, in the same order: more plainly.
inline constexpr std::array<std::string_view, section_count> beginner_section_titles{
    "Why this matters",
    "The simple version",
    "How it works",
    "The picture to keep in your head",
    "Try it yourself",
    "Where you will meet this in real work",
    "Common mistakes and how to spot them",
    "Checking what happened, and undoing it",
    "What you will build",
    "Remember"};

/// A heading as a lesson of that level ("beginner" or another) shows it: trimmed, and a known
/// section's, matched in any letter case, in a beginner's words.
std::string shown_section_title(std::string_view heading, std::string_view level);

using SectionCounts = std::array<std::size_t, section_count>;

/// The fewest words of each section, before the budget scales them.
inline constexpr SectionCounts section_min_words{50, 90, 240, 90, 100, 160, 130, 100, 80, 40};

struct SplitBody {
  /// What stands before the first section.
  std::string preamble;
  /// Without their headings.
  std::array<std::string, section_count> sections;
};

/// The words of each section, or which heading is missing or out of order.
std::expected<SectionCounts, std::string> course_section_word_counts(std::string_view body);

/// Only the heading that is due next starts a section; one that never comes leaves it empty.
SplitBody split_course_sections(std::string_view body);
std::string rebuild_course_body(const SplitBody& body);

/// The text of an answer that should be one section: without its heading or any later section.
std::string extract_single_section(std::string_view answer);

/// Gives section headings their right level and letter case. A repeated one becomes a subheading.
std::string normalize_course_headings(std::string_view body);

}  // namespace reva::generator
