#pragma once

#include <cstddef>

#include "base/json/value.hpp"

/// The JSON Schemas that typed answers are held to.
namespace reva::generator {

Json string_schema();
Json array_schema(Json item);
Json array_schema(Json item, std::size_t min_items, std::size_t max_items);
/// An object that has all of these properties and no other.
Json object_schema(Json::object_t properties);

}  // namespace reva::generator
