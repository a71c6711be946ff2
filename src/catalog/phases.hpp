#pragma once

#include <array>
#include <span>
#include <string_view>

namespace reva::catalog {

/// The phases that an engineering topic can belong to, in teaching order.
inline constexpr std::array<std::string_view, 5> topic_phases{
    "foundations", "mechanisms", "production", "synthesis", "elective"};

inline constexpr std::string_view elective_phase = topic_phases.back();

/// The phases that a course leads through, and at which a learner can enter it.
inline constexpr auto stage_phases = std::span{topic_phases}.first<topic_phases.size() - 1>();

}  // namespace reva::catalog
