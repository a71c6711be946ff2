#pragma once

#include <optional>
#include <string>

#include "agents/runner.hpp"
#include "system/processes/child.hpp"

/// The learner's own command-line tutor.
namespace reva::agents::adapters {

/// The learner's command with its placeholders filled. Without "{prompt}", the prompt comes last.
process::Command custom_command(const RunRequest& request);
/// What in the file itself keeps a program that was found from being started: line endings that
/// spoil its `#!` line, a missing interpreter or `#!` line, or a build for another machine.
std::optional<GenError> unrunnable(const std::string& program);
/// Why the program that a command's first word names cannot be started, and what to do; nothing
/// when it can be.
std::optional<GenError> unstartable(const std::string& name);

}  // namespace reva::agents::adapters
