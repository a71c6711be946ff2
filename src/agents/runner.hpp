#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "agents/error.hpp"
#include "agents/models.hpp"
#include "agents/types.hpp"
#include "base/files.hpp"
#include "storage/feed.hpp"

namespace reva::agents {

/// The one way to call a model. Any number of calls may run at once, and copies are cheap.
struct Runner {
  /// Records the call in the ledger, runs it, and after a failure tries `fallback` once.
  /// Throws `GenError` or `Stopped`. The ledger writes on a connection of its own, so the caller
  /// must not be inside a write transaction.
  RunResult run(const RunRequest& request, const std::optional<Route>& fallback,
                const std::stop_token& stop) const;

  /// The executable of a command-line agent other than the custom one, if it is installed.
  std::optional<std::string> binary(RunnerId runner) const;
  /// A stored setting, read without the desk's database lock. Nothing when it cannot be read.
  std::optional<std::string> setting(std::string_view key) const;
  /// Whether the desk is set up, read the same way; one that cannot be read is not. A runner with
  /// no database serves no desk, and counts as set up.
  bool desk_set_up() const;
  /// Writes a line to the execution log under the runner's label.
  void say(RunnerId runner, std::string_view news) const;

  std::string claude_bin = "claude";
  /// "none" switches Codex off.
  std::optional<std::string> codex_bin;
  /// Where each command-line call gets a working folder of its own.
  fs::path scratch;
  /// The study database. Without it there is no ledger, no budget and no setting.
  std::optional<fs::path> db;
  execution_log::Feed feed;
  models::Catalogs catalogs;
};

}  // namespace reva::agents
