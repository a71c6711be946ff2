#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/time.hpp"
#include "storage/feed.hpp"
#include "storage/sqlite.hpp"

/// The stored execution log. To write to it, say a line on the `Feed`.
namespace reva::execution_log {

inline constexpr std::int64_t lines_kept_per_run = 4000;
inline constexpr std::chrono::days retention{30};

struct LogLine {
  std::int64_t id = 0;
  std::string at;
  std::optional<std::string> run_id;
  std::optional<std::string> course_id;
  std::string line;
};
BOOST_DESCRIBE_STRUCT(LogLine, (), (id, at, run_id, course_id, line))

struct RunSummary {
  std::string run_id;
  std::optional<std::string> course_id;
  std::string label;
  /// "lesson", or the word before the colon in the run id.
  std::string activity;
  std::string started_at;
  std::string last_at;
  std::int64_t lines = 0;
  /// The status of its preparation job; otherwise "running", "done", "failed" or "unknown".
  std::string outcome;
  std::optional<std::string> error;
};
BOOST_DESCRIBE_STRUCT(RunSummary, (),
                      (run_id, course_id, label, activity, started_at, last_at, lines, outcome,
                       error))

/// Stores a line and trims its run to the newest `lines_kept_per_run`.
void append(Connection& db, const std::optional<Run>& run, std::string_view line, Instant now);
/// Deletes the lines that are older than `retention` and returns their number.
std::int64_t prune(Connection& db, Instant now);

/// The lines of one run, oldest first.
std::vector<LogLine> lines(Connection& db, std::string_view run_id);
/// The newest lines of the whole log, oldest first.
std::vector<LogLine> recent(Connection& db, std::int64_t limit);
/// The runs that spoke last, newest first.
std::vector<RunSummary> runs(Connection& db, std::int64_t limit,
                             std::optional<std::string_view> current_run_id);

/// How a run without a job ended, as its last line tells it: "done", "failed" or "unknown".
std::string_view ended(std::string_view last_line);

}  // namespace reva::execution_log
