#include "commands/areas.hpp"

namespace reva::commands {

Table all_commands() {
  Table table;
  add_catalog(table);
  return table;
}

}  // namespace reva::commands
