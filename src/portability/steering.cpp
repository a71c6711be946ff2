#include "portability/steering.hpp"

#include <fmt/format.h>

#include "catalog/catalog.hpp"

namespace reva::domain::portability {

std::string class_name(std::string_view course) {
  const auto* known = catalog::course(course);
  return known ? known->label : std::string{course};
}

std::string command_name(std::string_view class_name) {
  return fmt::format("the custom command of “{}”", class_name);
}

}  // namespace reva::domain::portability
