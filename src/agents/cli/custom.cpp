#include "agents/cli/custom.hpp"

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include "agents/process.hpp"
#include "base/files.hpp"
#include "base/text.hpp"
#include "platform/host.hpp"
#include "system/processes/programs.hpp"

namespace reva::agents::adapters {
namespace {

GenError not_a_program(const files::NotAFile& other) {
  return GenError::binary_not_found(
      fmt::format("{}. Give the path of a program in the command.", other.what()));
}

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
  try {
    files::refuse_other_than_file(name);
  } catch (const files::NotAFile& other) {
    return not_a_program(other);
  }
  return GenError::binary_not_found(fmt::format(
      "{} is not executable. Make it so with `chmod +x {}`, or put its interpreter first in the "
      "command, as in `python3 {}`.",
      name, name, name));
}

/// The first bytes of a program, which say how the system starts it.
std::string head_of(const std::string& program) {
  const auto file = files::open_to_read(program);
  std::string start(256, '\0');
  std::size_t got = 0;
  while (got < start.size()) {
    const auto count = ::read(file.get(), start.data() + got, start.size() - got);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    got += static_cast<std::size_t>(count);
  }
  start.resize(got);
  return start;
}

/// The machine that this build's programs are made for, as a program's ELF header names it; 0
/// where no program is checked.
constexpr std::uint16_t own_machine =
#if defined(__APPLE__)
    0;
#elif defined(__x86_64__)
    62;
#elif defined(__aarch64__)
    183;
#elif defined(__i386__)
    3;
#elif defined(__arm__)
    40;
#elif defined(__riscv)
    243;
#else
    0;
#endif

/// Whether the file is a program built for another kind of machine, or for another system.
bool built_elsewhere(std::string_view head) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(head[at]); };
  if (head.starts_with("\177ELF")) {
    if (platform::is_macos) return true;
    if (head.size() < 20 || own_machine == 0) return false;
    const bool little = byte(5) == 1;
    const auto machine =
        static_cast<std::uint16_t>(little ? byte(18) | byte(19) << 8 : byte(18) << 8 | byte(19));
    return machine != own_machine;
  }
  constexpr std::string_view mach_o[]{"\xfe\xed\xfa\xce", "\xfe\xed\xfa\xcf", "\xce\xfa\xed\xfe",
                                      "\xcf\xfa\xed\xfe"};
  return !platform::is_macos && std::ranges::any_of(mach_o, [&](std::string_view magic) {
    return head.starts_with(magic);
  });
}

}  // namespace

std::optional<GenError> unrunnable(const std::string& program) {
  std::string head;
  try {
    head = head_of(program);
  } catch (const files::NotAFile& other) {
    return not_a_program(other);
  } catch (const OsError&) {
    // What cannot be read is left to the system to judge.
  }
  if (!head.starts_with("#!")) {
    if (built_elsewhere(head)) {
      return GenError::binary_not_found(fmt::format(
          "{} is a program built for another kind of machine. Install the build of it made for "
          "this one.",
          program));
    }
    // A file that is all text is a script; any other is left to the system to judge.
    if (head.empty() || head.contains('\0')) return std::nullopt;
    return GenError::binary_not_found(fmt::format(
        "{0} has no `#!` line to say which program runs it. Put one first, as in `#!/bin/sh`, or "
        "put its interpreter first in the command, as in `sh {0}`.",
        program));
  }
  const auto line = std::string_view{head}.substr(0, head.find('\n'));
  const auto shown = text::trim(line);
  const auto interpreter = text::words(shown.substr(2));
  if (interpreter.empty()) return std::nullopt;
  // Saved with Windows line endings, the line names an interpreter whose name ends in a carriage
  // return, which no system has.
  if (line.ends_with('\r')) {
    return GenError::binary_not_found(fmt::format(
        "{} has Windows line endings (CRLF): its first line `{}` ends in a carriage return, "
        "which the system reads as part of the program it names. Save the file with Unix line "
        "endings (LF).",
        program, shown));
  }
  if (process::executable(std::string{interpreter.front()})) return std::nullopt;
  return GenError::binary_not_found(fmt::format(
      "{} starts with `{}`, but {} cannot be run. Install it, or correct the file's first line.",
      program, shown, interpreter.front()));
}

process::Command custom_command(const RunRequest& request) {
  const auto words = command_words(request.route.custom_bin);
  const auto program = process::resolve(words.front());
  if (!program) throw not_startable(words.front());

  process::Command command{*program};
  const auto prompt = merged_prompt(request);
  // Where the learner chose no model, the command is given none: neither the marker of the
  // account's own nor a model of another runner's.
  const std::string model = request.route.model == account_model ? "" : request.route.model;
  bool prompt_placed = false;
  for (const auto& word : std::span{words}.subspan(1)) {
    const auto with_model = text::replace_all(word, "{model}", model);
    if (with_model == "{prompt}") command.text_argument = command.args.size();
    prompt_placed |= with_model.contains("{prompt}");
    command.args.push_back(text::replace_all(with_model, "{prompt}", prompt));
  }
  if (!prompt_placed) {
    command.text_argument = command.args.size();
    command.args.push_back(prompt);
  }
  return command;
}

std::optional<GenError> unstartable(const std::string& name) {
  const auto program = process::resolve(name);
  if (!program) return not_startable(name);
  return unrunnable(*program);
}

}  // namespace reva::agents::adapters
