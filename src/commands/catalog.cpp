/*
 * Serves the built-in courses as copies, running the catalogue's validation on each request before
 * any of them is read.
 */
#include "catalog/catalog.hpp"

#include "base/lists.hpp"
#include "commands/areas.hpp"

namespace reva::commands {
namespace {

std::vector<catalog::CourseDefinition> get_catalog() {
  catalog::validate();
  return lists::map(catalog::all(), [](const auto* course) { return *course; });
}

}  // namespace

void add_catalog(Table& table) { table.sync("get_catalog", get_catalog); }

}  // namespace reva::commands
