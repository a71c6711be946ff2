#pragma once

#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "generation/generator.hpp"
#include "research/gather.hpp"

namespace reva::generator {

/// Gathers the pages that a lesson is written from, and tells the execution log how that went.
/// Finding none is no failure.
research::Gathered research_for(const Generator& generator, std::string_view course_id,
                                std::string_view topic,
                                std::span<const std::string> primary_sources,
                                const std::stop_token& stop);

/// The warning on a lesson for which nothing was retrieved.
std::string research_note(const research::Gathered& gathered);

}  // namespace reva::generator
