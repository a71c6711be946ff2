#include "commands/areas.hpp"

namespace reva::commands {

Table all_commands() {
  Table table;
  add_agents(table);
  add_catalog(table);
  add_chat(table);
  add_search(table);
  add_classes(table);
  add_enrolment(table);
  add_lesson_work(table);
  add_lessons(table);
  add_shell(table);
  return table;
}

}  // namespace reva::commands
