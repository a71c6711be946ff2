/*
 * Builds the one command table by passing the same `Table` to each area in turn; an area whose
 * call is left out here contributes no commands to it.
 */
#include "commands/areas.hpp"

namespace reva::commands {

Table all_commands() {
  Table table;
  add_agents(table);
  add_app_state(table);
  add_audio(table);
  add_builder(table);
  add_catalog(table);
  add_chat(table);
  add_classes(table);
  add_custom(table);
  add_enrolment(table);
  add_events(table);
  add_execution_log(table);
  add_focus(table);
  add_lesson_work(table);
  add_lessons(table);
  add_portability(table);
  add_programs(table);
  add_progress(table);
  add_schedule(table);
  add_search(table);
  add_setup(table);
  add_shell(table);
  add_video(table);
  return table;
}

}  // namespace reva::commands
