/*
 * Finds processes below a tool that moved to another process group, and kills them later. look
 * stores each one's pid with its start time, and end uses both to tell it from a later process
 * with the same number. look has to run while the tool lives, because a process whose parent has
 * ended gets a new parent and is no longer found below the root.
 */
#include "video/run/processes.hpp"

#include <algorithm>
#include <csignal>
#include <set>

#include <unistd.h>

#include "base/text.hpp"
#include "system/processes/ending.hpp"
#include "system/processes/process.hpp"
#include "system/processes/programs.hpp"

namespace reva::video::run {
namespace {

using namespace std::chrono_literals;

std::vector<ProcessRow> process_table() {
  const auto ps =
      fs::exists("/bin/ps") ? std::optional<std::string>{"/bin/ps"} : process::resolve("ps");
  if (!ps) return {};
  try {
    const auto listed =
        process::run({.program = *ps, .args = {"-A", "-o", "pid=,ppid=,pgid="}}, {.limit = 5s});
    if (!listed.ok()) return {};
    std::vector<ProcessRow> rows;
    for (const auto line : text::lines(listed.output)) {
      const auto fields = text::words(line);
      if (fields.size() != 3) continue;
      const auto pid = text::parse<pid_t>(fields[0]);
      const auto parent = text::parse<pid_t>(fields[1]);
      const auto group = text::parse<pid_t>(fields[2]);
      if (pid && parent && group) rows.push_back({*pid, *parent, *group});
    }
    return rows;
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

std::vector<pid_t> descendants(const std::vector<ProcessRow>& table, pid_t root) {
  std::set<pid_t> found;
  std::vector<pid_t> ordered;
  // A child may be listed before its parent, so passes repeat until one adds nothing: with root 10
  // and rows 30 under 20, then 20 under 10, the first pass finds 20 and the second 30.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& row : table) {
      if (row.pid == root || found.contains(row.pid)) continue;
      if (row.parent == root || found.contains(row.parent)) {
        found.insert(row.pid);
        ordered.push_back(row.pid);
        grew = true;
      }
    }
  }
  return ordered;
}

void Tree::look() {
  const auto table = process_table();
  for (const pid_t pid : descendants(table, root_)) {
    const auto row = std::ranges::find(table, pid, &ProcessRow::pid);
    if (row == table.end() || row->group == root_) continue;
    if (std::ranges::any_of(remembered_, [&](const auto& entry) { return entry.first == pid; }))
      continue;
    if (const auto started = agents::job::process_start_time(pid))
      remembered_.emplace_back(pid, *started);
  }
}

void Tree::end() {
  // Emptying the list first makes a second call, such as the destructor's, do nothing.
  for (const auto& [pid, started] : std::exchange(remembered_, {})) {
    if (pid < 2) continue;
    const auto now = agents::job::process_start_time(pid);
    // Start times more than 2 s apart mean that the number now belongs to another process.
    if (!now || (*now > started ? *now - started : started - *now) > 2s) continue;
    // The group is signalled only if this process leads it and it isn't the desk's own.
    if (::getpgid(pid) == pid && pid != ::getpgrp()) process::signal_group(pid, SIGKILL);
    ::kill(pid, SIGKILL);
  }
}

}  // namespace reva::video::run
