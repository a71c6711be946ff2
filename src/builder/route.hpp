#pragma once

#include <string_view>

#include "agents/selection.hpp"
#include "generation/generator.hpp"

namespace reva::class_builder {

/// The tutor that a builder job asks: the one the class's brief names, as lessons read it, else the
/// desk's, whole. A brief's runner without a model takes the desk's model.
agents::Choice builder_route(std::string_view agent, std::string_view model,
                             std::string_view custom_bin, const Generator& generator);

}  // namespace reva::class_builder
