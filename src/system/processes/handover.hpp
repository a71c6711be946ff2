#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <sys/types.h>

/// Starts a program that the learner goes on using: a file manager, a file or an address opened.
/// It runs in a session of its own with the desk's environment less its mark, has no minder and
/// no parent-death signal, and so outlives the desk however the desk ends.
namespace reva::process::handover {

/// Starts `program`, found on the desk's `PATH`, with its streams on the null device. Throws
/// `Error` when it cannot run.
pid_t start(const std::string& program, const std::vector<std::string>& args);

/// Its exit code once it has ended (-1 after a signal), or nothing when `patience` ran out or
/// `stop` was asked first. One that is still running is reaped by a later start, once it ended.
std::optional<int> wait_for(pid_t pid, std::chrono::milliseconds patience, std::stop_token stop);

}  // namespace reva::process::handover
