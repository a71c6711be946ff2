#include "commands/areas.hpp"

namespace reva::commands {

Table all_commands() {
  Table table;
  return table;
}

}  // namespace reva::commands
