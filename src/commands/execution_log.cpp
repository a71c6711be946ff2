/*
 * Reads the stored execution log for the interface, either one run's lines, the latest lines, or a
 * list of runs, with a bound on the last two.
 */
#include "storage/execution_log.hpp"

#include "commands/areas.hpp"
#include "shell/state.hpp"

namespace reva::commands {
namespace {

using Lines = std::vector<execution_log::LogLine>;

constexpr std::int64_t default_recent_lines = 300;
constexpr std::int64_t max_recent_lines = 2000;
constexpr std::int64_t max_listed_runs = 200;

Lines get_execution_log(AppState& state, const std::string& run_id) {
  return execution_log::lines(state.db.lock(), run_id);
}

Lines get_recent_execution_log(AppState& state, std::optional<std::int64_t> limit) {
  // No limit gives 300 lines, 0 or a negative number gives 1, and 5000 gives 2000, so the query
  // gets a positive, bounded count.
  const auto count =
      std::clamp<std::int64_t>(limit.value_or(default_recent_lines), 1, max_recent_lines);
  return execution_log::recent(state.db.lock(), count);
}

std::vector<execution_log::RunSummary> list_execution_runs(AppState& state) {
  // Read before the database is locked. It stays empty when no run is current; otherwise it lets
  // the list tell the current run from the others.
  const auto running = state.feed.current().transform([](const auto& run) { return run.run_id; });
  return execution_log::runs(state.db.lock(), max_listed_runs, running);
}

}  // namespace

void add_execution_log(Table& table) {
  table.sync("get_execution_log", get_execution_log, {"runId"});
  table.sync("get_recent_execution_log", get_recent_execution_log, {"limit"});
  table.sync("list_execution_runs", list_execution_runs);
}

}  // namespace reva::commands
