/*
 * Connects the interface to the alarm, the session escape and the recovery console; some handlers
 * are registered straight from their own modules.
 */
#include "base/error.hpp"
#include "commands/areas.hpp"
#include "focus/recovery/status.hpp"
#include "shell/escape.hpp"

namespace reva::commands {
namespace {

constexpr std::size_t max_console_line_bytes = 400;

void snooze_alarm(AppState& state, const std::string& occurrence_id, std::uint32_t minutes) {
  state.alarm.snooze(occurrence_id, minutes);
}

recovery::Status recovery_status(AppState& state) {
  return recovery::status(state.recovery.registered);
}

recovery::Reply recovery_command(AppState& state, const std::string& line) {
  // Counts bytes, not characters: 400 pass and 401 are refused before the console sees the line,
  // so text outside ASCII reaches the limit sooner.
  if (line.size() > max_console_line_bytes) throw Refusal("that line is too long");
  return recovery::command(state, line);
}

}  // namespace

void add_focus(Table& table) {
  table.sync("snooze_alarm", snooze_alarm, {"occurrenceId", "minutes"});
  table.sync("escape_session", shell::escape_session, {"phrase"});

  table.sync("recovery_status", recovery_status);
  table.sync("open_recovery_console", recovery::open_console);
  table.sync("recovery_command", recovery_command, {"line"});
  table.sync("close_recovery_console", recovery::close_console);
}

}  // namespace reva::commands
