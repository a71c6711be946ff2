#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "agents/error.hpp"
#include "system/processes/process.hpp"

/// Running the learner's programs, with every failure but `Stopped` as a `GenError`.
namespace reva::agents {

/// Splits a command line as a shell would, with quotes and backslashes but no expansion.
/// The first word, the program, is never missing or empty.
std::vector<std::string> command_words(std::string_view line);

/// Runs the command with the search list as its `PATH`. A bad exit status is not yet a failure.
process::Captured capture_output(process::Command command, const process::RunOptions& options);
/// The standard output of a command that must succeed.
std::string capture(process::Command command, const process::RunOptions& options);

/// The standard output as text. It must be UTF-8, unless the child failed anyway.
std::string stdout_text(const process::Captured& run);
/// The `Exited` error, with the start of what the child said.
GenError failure(const process::Captured& run);

}  // namespace reva::agents
