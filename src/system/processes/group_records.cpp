#include "system/processes/group_records.hpp"

#include <algorithm>
#include <csignal>
#include <thread>
#include <vector>

#include <fmt/core.h>
#include <unistd.h>

#include "base/crypto.hpp"
#include "base/guarded.hpp"
#include "base/lists.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "system/processes/child.hpp"
#include "system/processes/ending.hpp"
#include "system/processes/group_watcher.hpp"
#include "system/processes/marked.hpp"

namespace reva::process {
namespace {

Guarded<std::optional<fs::path>> records_folder;
Guarded<std::optional<std::string>> mark;

#ifndef __APPLE__
/// The boot never changes while the desk runs, so each child's stamp need not read it again.
const std::optional<std::string>& boot_id() {
  static const auto boot =
      files::try_read("/proc/sys/kernel/random/boot_id").transform([](const std::string& id) {
        return std::string{text::trim(id)};
      });
  return boot;
}
#endif

/// One process, as a line: its id and its start stamp.
std::optional<std::string> identity_of(pid_t pid) {
  return start_stamp(pid).transform(
      [&](const std::string& stamp) { return fmt::format("{} {}", pid, stamp); });
}

const std::string& desk_identity() {
  static const std::string identity = identity_of(::getpid()).value_or("");
  return identity;
}

std::optional<pid_t> pid_of(std::string_view identity) {
  return text::split_once(identity, " ").and_then([](auto pair) {
    return text::parse<pid_t>(pair.first);
  });
}

bool is_alive(std::string_view identity) {
  const auto pid = pid_of(identity);
  return pid && identity_of(*pid) == identity;
}

/// A desk that has died but is not yet reaped, as one whose parent died with it may stay a while,
/// runs no more.
bool desk_runs(std::string_view identity) {
  return is_alive(identity) && !has_ended(*pid_of(identity));
}

/// The start of the mark of every desk of the data whose records are in `folder`: two desks of
/// other data never take each other's programs for their own.
std::string mark_start(const fs::path& folder) {
  std::error_code unresolved;
  const auto resolved = fs::weakly_canonical(folder, unresolved);
  const auto data = crypto::sha256_hex((unresolved ? folder : resolved).string()).substr(0, 16);
  return fmt::format("{}={} ", mark_variable, data);
}

/// The processes that carry the mark of a desk of this data that no longer runs.
std::vector<pid_t> left_by_ended_desks(const fs::path& folder) {
  std::vector<pid_t> found;
  std::vector<char> environment(1 << 20);
  for_each_marked(mark_start(folder), environment, [&](pid_t pid, std::string_view desk) {
    if (desk != desk_identity() && !desk_runs(desk) && !has_ended(pid)) found.push_back(pid);
  });
  return found;
}

/// By the one rule: what runs of the groups had its program asked as its minder died, and the
/// rest of them, and what left them, are asked now. What is killed is found again by its mark, as
/// an id that has ended may be someone else's by then.
void end_left(std::vector<Held> groups, const std::vector<pid_t>& marked, const fs::path& folder) {
  Ending ending;
  for (auto& leader : groups) {
    ending.add_group(std::move(leader),
                     minders_death_asks ? Ending::Asked::Program : Ending::Asked::None);
  }
  for (const pid_t stray : marked) ending.add_process(stray);
  ending.end(pause_for, nullptr, [&](Ending& late) {
    for (const pid_t stray : left_by_ended_desks(folder)) late.add_process(stray);
  });
}

}  // namespace

std::optional<std::string> start_stamp(pid_t pid) {
  const auto started = started_at(pid);
#ifdef __APPLE__
  if (!started) return std::nullopt;
  return fmt::format("{}.{:06}", *started / 1'000'000, *started % 1'000'000);
#else
  const auto& boot = boot_id();
  if (!started || !boot) return std::nullopt;
  return fmt::format("{}/{}", *boot, *started);
#endif
}

void record_groups_in(const fs::path& folder) {
  files::make_folders(folder);
  records_folder.replace(folder);
  const auto entry = mark_start(folder) + desk_identity();
  mark.replace(entry);
  watch_groups(child_mark_start());
}

std::optional<std::string> desk_mark() { return mark.copy(); }

std::string child_mark_start() {
  return fmt::format("{}={} ", child_mark_variable, desk_identity());
}

void record_group(pid_t group, pid_t minder) {
  watch_group(group, minder);
  const auto folder = records_folder.copy();
  if (!folder) return;
  const auto child = identity_of(group);
  if (!child) return;
  log::on_failure(log::Level::Debug, "could not write down a child's process group", [&] {
    // The record is for a crash of the desk; after one of the machine its children are gone too.
    files::write_whole_unflushed(*folder / std::to_string(group),
                                 fmt::format("{}\n{}\n", desk_identity(), *child));
  });
}

void forget_group(pid_t group) {
  unwatch_group(group);
  if (const auto folder = records_folder.copy()) {
    std::error_code ignored;
    fs::remove(*folder / std::to_string(group), ignored);
  }
}

Orphans end_orphaned_groups(const fs::path& folder) {
  std::vector<Held> groups;
  for (const auto& name : files::names_in(folder)) {
    const auto record = files::try_read(folder / name).value_or("");
    const auto lines = text::lines(record);
    const auto group = text::parse<pid_t>(name);
    if (lines.size() < 2 || !group || lines[0] == desk_identity() || desk_runs(lines[0])) continue;
    // A process that merely came to have the same id belongs to someone else: the first process
    // is held before it is known to be the one written down, and ended only through that hold.
    auto leader = Held::take(*group);
    if (leader && lines[1].starts_with(name + ' ') && is_alive(lines[1]) &&
        !group_has_ended(*group) && leader->exists()) {
      groups.push_back(std::move(*leader));
    }
    std::error_code ignored;
    fs::remove(folder / name, ignored);
  }
  const auto marked = left_by_ended_desks(folder);
  if (groups.empty() && marked.empty()) return {};
  const auto strays = lists::filter(marked, [&](pid_t pid) {
    return std::ranges::none_of(groups,
                                [&](const Held& leader) { return leader.pid() == ::getpgid(pid); });
  });
  const auto ended = groups.size();
  end_left(std::move(groups), marked, folder);
  return {ended, strays.size()};
}

}  // namespace reva::process
