#pragma once

#include "agents/runner.hpp"
#include "storage/sqlite.hpp"

namespace reva::agents {

/// The desk's runner, with Claude Code and Codex wherever they are installed on this machine.
/// `VELLACORD_CLAUDE_BIN` and `VELLACORD_CODEX_BIN` name them outright.
Runner installed_runner(Connection& db, const fs::path& data_dir, execution_log::Feed feed);

}  // namespace reva::agents
