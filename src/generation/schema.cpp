/*
 * Builds JSON Schema values by nesting: the result of one function serves as the item or property
 * of another.
 */
#include "generation/schema.hpp"

namespace reva::generator {

Json string_schema() { return {{"type", "string"}}; }

Json array_schema(Json item) { return {{"type", "array"}, {"items", std::move(item)}}; }

Json array_schema(Json item, std::size_t min_items, std::size_t max_items) {
  Json schema = array_schema(std::move(item));
  schema["minItems"] = min_items;
  schema["maxItems"] = max_items;
  return schema;
}

Json object_schema(Json::object_t properties) {
  // An explicit array keeps the list at [] when there are no properties. The names are copied
  // before properties is moved from below.
  Json required = Json::array();
  for (const auto& property : properties) required.push_back(property.first);
  return {{"type", "object"},
          {"properties", std::move(properties)},
          {"required", std::move(required)},
          {"additionalProperties", false}};
}

}  // namespace reva::generator
