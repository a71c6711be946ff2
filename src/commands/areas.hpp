/*
 * Declares the function by which each area adds its commands to a shared `Table`, and the one that
 * gathers them. A new area needs a declaration here and a call in `all_commands`, or its commands
 * stay out of the whole table.
 */
#pragma once

#include "commands/table.hpp"

/// The desk's commands, one file of handlers for each area.
namespace reva::commands {

void add_agents(Table& table);
void add_app_state(Table& table);
void add_audio(Table& table);
void add_builder(Table& table);
void add_catalog(Table& table);
void add_chat(Table& table);
void add_classes(Table& table);
void add_custom(Table& table);
void add_enrolment(Table& table);
void add_events(Table& table);
void add_execution_log(Table& table);
void add_focus(Table& table);
void add_lesson_work(Table& table);
void add_lessons(Table& table);
void add_portability(Table& table);
void add_programs(Table& table);
void add_progress(Table& table);
void add_schedule(Table& table);
void add_search(Table& table);
void add_setup(Table& table);
void add_shell(Table& table);
void add_video(Table& table);

/// The whole table.
Table all_commands();

}  // namespace reva::commands
