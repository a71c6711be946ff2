/*
 * Builds the command lines for Piper and for Python scripts, and runs them through
 * `agents::capture`. The builders only describe a process and drop `PYTHONHOME` from its
 * environment; the run functions add the input, time limit, stop token and callbacks.
 */
#include "audio/engine.hpp"

#include "agents/process.hpp"
#include "audio/record.hpp"
#include "base/lists.hpp"

namespace reva::audio {
namespace {

/// A Python of the machine's must not take the desk's own standard library for its own.
process::Command without_python_home(process::Command command) {
  command.environment.emplace("PYTHONHOME", std::nullopt);
  return command;
}

}  // namespace

process::Command piper_command(const FoundEngine& piper, const fs::path& model,
                               const fs::path& segment) {
  process::Command command{.program = piper.path.string()};
  // As a module the line reads `python -m piper -m <model> -f <segment> ...`: the first `-m`
  // belongs to Python and the second to Piper, so these two must come before the rest.
  if (piper.runtime == EngineRuntime::PiperModule) command.args = {"-m", "piper"};
  lists::append(command.args,
                std::vector<std::string>{"-m", path_text(model), "-f", path_text(segment),
                                         "--sentence-silence", "0.25"});
  return without_python_home(std::move(command));
}

process::Command script_command(const fs::path& python, const fs::path& script) {
  return without_python_home({.program = python.string(), .args = {path_text(script)}});
}

void run_piper(const process::Command& command, std::string_view text, const std::stop_token& stop,
               const std::function<void()>& started) {
  agents::capture(
      command,
      {.input = std::string{text}, .limit = piper_line_limit, .on_start = started, .stop = stop});
}

void run_render_script(const execution_log::Feed& feed, const process::Command& command,
                       const std::stop_token& stop, const std::function<void()>& started) {
  // Unlike Piper, the script gets no text on its input, and its limit spans the whole script
  // instead of one line.
  agents::capture(command, {.limit = script_limit,
                            .on_line = [&feed](std::string_view line) { feed.say_output(line); },
                            .on_start = started,
                            .stop = stop});
}

}  // namespace reva::audio
