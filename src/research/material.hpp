#pragma once

#include <span>
#include <string>

#include "research/researcher.hpp"

namespace reva::research {

/// The sources as a block of a prompt, with the rules for citing them. Empty when there are none.
std::string format_source_material(std::span<const ResearchSource> sources);

}  // namespace reva::research
