#pragma once

#include <optional>
#include <string>

#include "storage/sqlite.hpp"

/// Where start-up takes the two agents to be that can be installed off the search list.
namespace reva::agents {

/// `VELLACORD_CLAUDE_BIN`, else one of the usual install places, else the bare name.
std::string find_claude();
/// `VELLACORD_CODEX_BIN`, else where it was last time, else what a search finds and then stores.
std::optional<std::string> find_codex(Connection& db);

}  // namespace reva::agents
