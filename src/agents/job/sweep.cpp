#include "agents/job/sweep.hpp"

#include <algorithm>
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

/// Holds what the group has now, where it is still the stage's, started when the take's row says
/// it was. Each process is held before its start is read, so that the one checked is the one held.
bool hold_stage_group(process::Ending& ending, pid_t pgid, Instant recorded) {
  const auto members = group_members(pgid);
  if (!members || members->empty()) return false;
  std::vector<process::Held> held;
  for (const pid_t member : *members) {
    if (auto taken = process::Held::take(member)) {
      held.push_back(std::move(*taken));
    } else if (member <= 0) {
      return false;
    }
  }
  const auto started = [](const process::Held& member) {
    const auto at = process_start_time(member.pid());
    return member.exists() ? at : std::nullopt;
  };
  const auto leader = std::ranges::find(held, pgid, &process::Held::pid);
  if (leader != held.end()) {
    const auto at = started(*leader);
    if (!at || !near(*at, recorded)) return false;
  } else {
    // Without its first process, every one left must have been started by the stage.
    if (held.empty()) return false;
    for (const auto& member : held) {
      const auto at = started(member);
      if (!at || *at < recorded - tolerance || *at > recorded + longest_stage) return false;
    }
  }
  // Its program was asked as its minder died, as the desk's own sweep has it.
  ending.add_group(
      pgid, std::move(held),
      process::minders_death_asks ? process::Ending::Asked::Program : process::Ending::Asked::None);
  return true;
}

bool hold_left_behind(process::Ending& ending, std::int64_t recorded_pgid,
                      const std::string& started_at) {
  if (!std::in_range<pid_t>(recorded_pgid)) return false;
  const auto pgid = static_cast<pid_t>(recorded_pgid);
  if (!process::is_child_group(pgid) || pgid == ::getpgrp()) return false;
  const auto recorded = time::parse_rfc3339(started_at);
  if (!recorded) return false;
  // A group of an earlier boot has another owner by now.
  const auto booted = boot_time();
  if (!booted || *recorded < *booted) return false;
  return hold_stage_group(ending, pgid, *recorded);
}

}  // namespace

Swept sweep_video_jobs(Connection& db) {
  Swept swept;
  const auto rows = db.all<std::pair<std::int64_t, std::string>>(
      "SELECT pgid, process_started_at FROM lesson_video WHERE status='running' AND pgid IS NOT "
      "NULL");
  // Ended as the desk ends its own: asked, given their grace, and only then killed.
  process::Ending ending;
  for (const auto& [pgid, started_at] : rows) {
    if (hold_left_behind(ending, pgid, started_at)) ++swept.killed;
  }
  ending.end(process::pause_for);
  swept.interrupted = db.run(
      "UPDATE lesson_video SET "
      "status='interrupted',stop_kind='quit',stop_detail=?1,pgid=NULL,process_started_at=NULL,"
      "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE status='running'",
      // A take that a quit reached is settled before the desk ends; one still running was cut off.
      "The desk stopped unexpectedly while this video was being made.");
  return swept;
}

}  // namespace reva::agents::job
