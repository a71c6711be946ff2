#include "system/group_records.hpp"

#include <csignal>

#include <fmt/core.h>
#include <unistd.h>

#include "base/guarded.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "system/group_watcher.hpp"

#ifdef __APPLE__
#include <sys/sysctl.h>
#endif

namespace reva::process {
namespace {

Guarded<std::optional<fs::path>> records_folder;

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

bool is_alive(std::string_view identity) {
  const auto pid = text::split_once(identity, " ").and_then([](auto pair) {
    return text::parse<pid_t>(pair.first);
  });
  return pid && identity_of(*pid) == identity;
}

}  // namespace

std::optional<std::string> start_stamp(pid_t pid) {
#ifdef __APPLE__
  int name[] = {CTL_KERN, KERN_PROC, KERN_PROC_PID, pid};
  kinfo_proc info{};
  std::size_t size = sizeof info;
  if (::sysctl(name, 4, &info, &size, nullptr, 0) != 0 || size == 0) return std::nullopt;
  const auto& started = info.kp_proc.p_starttime;
  return fmt::format("{}.{:06}", started.tv_sec, started.tv_usec);
#else
  // The start time in ticks since boot is the 22nd field, the 20th after the name's ")".
  const auto stat = files::try_read(fmt::format("/proc/{}/stat", pid));
  const auto& boot = boot_id();
  if (!stat || !boot || !stat->contains(')')) return std::nullopt;
  const auto fields = text::words(std::string_view{*stat}.substr(stat->rfind(')') + 1));
  if (fields.size() < 20) return std::nullopt;
  return fmt::format("{}/{}", *boot, fields[19]);
#endif
}

void record_groups_in(const fs::path& folder) {
  files::make_folders(folder);
  records_folder.replace(folder);
  watch_groups();
}

void record_group(pid_t group) {
  watch_group(group);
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

std::size_t end_orphaned_groups(const fs::path& folder) {
  std::size_t ended = 0;
  for (const auto& name : files::names_in(folder)) {
    const auto record = files::try_read(folder / name).value_or("");
    const auto lines = text::lines(record);
    const auto group = text::parse<pid_t>(name);
    if (lines.size() < 2 || !group || lines[0] == desk_identity() || is_alive(lines[0])) continue;
    // A process that merely came to have the same id belongs to someone else.
    if (is_alive(lines[1]) && lines[1].starts_with(name + ' ')) {
      ended += ::kill(-*group, SIGKILL) == 0 ? 1 : 0;
    }
    std::error_code ignored;
    fs::remove(folder / name, ignored);
  }
  return ended;
}

}  // namespace reva::process
