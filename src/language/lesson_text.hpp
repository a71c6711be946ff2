#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "catalog/languages/curriculum.hpp"

namespace reva::language {

/// Opens the part of a lesson that no rewrite may drop.
inline constexpr std::string_view foundation_heading = "## First principles foundation";

/// The Markdown of one pass through a unit.
std::string lesson_text(const Curriculum& course, std::string_view level, const UnitSpec& unit,
                        std::int64_t phase);

}  // namespace reva::language
