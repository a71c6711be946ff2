#pragma once

#include <string_view>

#include "agents/selection.hpp"
#include "generation/generator.hpp"

namespace reva::class_builder {

/// The tutor that a builder job asks: the class's own runner and model where its brief names them,
/// else the desk's. The brief's custom command counts only when its runner is the custom one.
agents::Choice builder_route(std::string_view agent, std::string_view model,
                             std::string_view custom_bin, const Generator& generator);

}  // namespace reva::class_builder
