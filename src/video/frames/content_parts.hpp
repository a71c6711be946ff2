/*
 * Small helpers with which the Draft builders read a line's words and section, look up lesson
 * parts and form a size class.
 */
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "base/text.hpp"
#include "video/frames/content.hpp"
#include "video/frames/page_text.hpp"
#include "video/script/plan.hpp"

/// What the frame templates' parts share in reading a plan's lines and lesson parts.
namespace reva::video::frames::drafting {

inline std::string words_of(const script::Line& line) { return esc(text::trim(line.on_screen)); }

// A section of blanks counts as absent, so callers need only test the optional.
inline std::optional<std::string> section_of(const script::Line& line) {
  if (!line.source.section || text::is_blank(*line.source.section)) return std::nullopt;
  return text::trimmed(*line.source.section);
}

// Holds the count within the limits: 7 with limits 1 and 5 gives n5, and 0 gives n1.
inline std::string size_class(std::size_t shown, std::size_t low, std::size_t high) {
  return "n" + std::to_string(std::clamp(shown, low, high));
}

// Null means that part gave no index or one past the end. Otherwise the pointer is into parts,
// which must outlive it.
template <class Parts>
const typename Parts::value_type* named(const Parts& parts, const std::optional<std::string>& ref,
                                        std::string_view kind) {
  const auto at = part(ref, kind);
  return at && *at < parts.size() ? &parts[*at] : nullptr;
}

}  // namespace reva::video::frames::drafting
