#pragma once

#include "agents/runner.hpp"
#include "storage/sqlite.hpp"

namespace reva::agents {

/// The desk's runner, with Claude Code and Codex wherever they are installed on this machine.
/// `VELLACORD_CLAUDE_BIN` and `VELLACORD_CODEX_BIN` name them outright.
Runner installed_runner(Connection& db, const fs::path& data_dir, execution_log::Feed feed);

/// Removes the run folders that a desk which was killed mid-call could not remove itself, with what
/// the agents kept of those calls in their homes, and returns how many there were. Only one desk
/// runs on a data folder, so none of them is in use.
std::size_t sweep_scratch(const fs::path& data_dir);

}  // namespace reva::agents
