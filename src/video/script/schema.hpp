#pragma once

#include "base/json.hpp"

namespace reva::video::script {

/// The plan's JSON Schema, strict as structured output asks: every property required, no other.
Json plan_schema();
/// The strict object schema around a set of properties.
Json object(Json properties);

}  // namespace reva::video::script
