#include "agents/job/sweep.hpp"

#include <cerrno>
#include <csignal>
#include <string>
#include <utility>

#include <unistd.h>

#include "agents/job/processes.hpp"
#include "system/processes/ending.hpp"

namespace reva::agents::job {
namespace {

using namespace std::chrono_literals;

constexpr auto tolerance = 2s;
/// A stage's longest overall limit and its grace, with the tolerance beyond.
constexpr auto longest_stage = 2775s;

bool near(Instant a, Instant b) { return (a > b ? a - b : b - a) <= tolerance; }

bool alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

/// Whether the group is still the stage's, started when the take's row says it was.
bool same_group(pid_t pgid, Instant recorded) {
  if (alive(pgid)) {
    const auto started = process_start_time(pgid);
    return started && near(*started, recorded);
  }
  const auto members = group_members(pgid);
  if (!members || members->empty()) return false;
  for (const pid_t member : *members) {
    const auto started = member < 0 ? std::nullopt : process_start_time(member);
    if (!started || *started < recorded - tolerance || *started > recorded + longest_stage) {
      return false;
    }
  }
  return true;
}

bool stop_left_behind(std::int64_t recorded_pgid, const std::string& started_at) {
  if (!std::in_range<pid_t>(recorded_pgid)) return false;
  const auto pgid = static_cast<pid_t>(recorded_pgid);
  if (!process::is_child_group(pgid) || pgid == ::getpgrp()) return false;
  const auto recorded = time::parse_rfc3339(started_at);
  if (!recorded) return false;
  // A group of an earlier boot has another owner by now.
  const auto booted = boot_time();
  if (!booted || *recorded < *booted) return false;
  if (!process::signal_group(pgid, 0)) return false;
  if (!same_group(pgid, *recorded)) return false;
  return process::signal_group(pgid, SIGKILL);
}

}  // namespace

Swept sweep_video_jobs(Connection& db) {
  Swept swept;
  const auto rows = db.all<std::pair<std::int64_t, std::string>>(
      "SELECT pgid, process_started_at FROM lesson_video WHERE status='running' AND pgid IS NOT "
      "NULL");
  for (const auto& [pgid, started_at] : rows) {
    if (stop_left_behind(pgid, started_at)) ++swept.killed;
  }
  swept.interrupted = db.run(
      "UPDATE lesson_video SET "
      "status='interrupted',stop_kind='quit',stop_detail=?1,pgid=NULL,process_started_at=NULL,"
      "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE status='running'",
      // A take that a quit reached is settled before the desk ends; one still running was cut off.
      "The desk stopped unexpectedly while this video was being made.");
  return swept;
}

}  // namespace reva::agents::job
