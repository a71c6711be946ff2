#include "agents/cli/custom.hpp"

#include <fstream>

#include <sys/stat.h>

#include "agents/process.hpp"
#include "base/text.hpp"
#include "system/processes/programs.hpp"

namespace reva::agents::adapters {
namespace {

/// Why the command's first word names no program that can be started, and what to do.
GenError not_startable(const std::string& name) {
  if (!name.contains('/')) {
    return GenError::binary_not_found(fmt::format(
        "no program named \"{}\" is on the search path. Give its full path in the command.", name));
  }
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0) {
    return GenError::binary_not_found(
        fmt::format("{} does not exist. Correct the path in the command.", name));
  }
  if (S_ISDIR(status.st_mode)) {
    return GenError::binary_not_found(
        fmt::format("{} is a folder. Give the path of the program in it in the command.", name));
  }
  return GenError::binary_not_found(fmt::format(
      "{} is not executable. Make it so with `chmod +x {}`, or put its interpreter first in the "
      "command, as in `python3 {}`.",
      name, name, name));
}

/// A script's `#!` line and the interpreter it names first.
struct FirstLine {
  std::string line;
  std::string interpreter;
};

std::optional<FirstLine> first_line(const std::string& program) {
  std::string start(256, '\0');
  std::ifstream file{program, std::ios::binary};
  file.read(start.data(), static_cast<std::streamsize>(start.size()));
  start.resize(static_cast<std::size_t>(file.gcount()));
  if (!start.starts_with("#!")) return std::nullopt;
  const auto line = text::trim(std::string_view{start}.substr(0, start.find('\n')));
  const auto interpreter = text::words(line.substr(2));
  if (interpreter.empty()) return std::nullopt;
  return FirstLine{std::string{line}, std::string{interpreter.front()}};
}

GenError interpreter_not_runnable(const std::string& program, const FirstLine& start) {
  return GenError::binary_not_found(fmt::format(
      "{} starts with `{}`, but {} cannot be run. Install it, or correct the file's first line.",
      program, start.line, start.interpreter));
}

}  // namespace

process::Command custom_command(const RunRequest& request) {
  const auto words = command_words(request.route.custom_bin);
  const auto program = process::resolve(words.front());
  if (!program) throw not_startable(words.front());

  process::Command command{*program};
  const auto prompt = merged_prompt(request);
  bool prompt_placed = false;
  for (const auto& word : std::span{words}.subspan(1)) {
    const auto with_model = text::replace_all(word, "{model}", request.route.model);
    prompt_placed |= with_model.contains("{prompt}");
    command.args.push_back(text::replace_all(with_model, "{prompt}", prompt));
  }
  if (!prompt_placed) command.args.push_back(prompt);
  return command;
}

GenError interpreter_missing(const std::string& program) {
  const auto start = first_line(program);
  if (!start) return GenError::binary_not_found();
  return interpreter_not_runnable(program, *start);
}

std::optional<GenError> unstartable(const std::string& name) {
  const auto program = process::resolve(name);
  if (!program) return not_startable(name);
  const auto start = first_line(*program);
  if (start && !process::executable(start->interpreter)) {
    return interpreter_not_runnable(*program, *start);
  }
  return std::nullopt;
}

}  // namespace reva::agents::adapters
