/*
 * Tells from Linux's `/proc` whether a group has other running members and whether a process has
 * ended, reading both from the fields after the name in `stat`.
 */
#include "system/processes/group_members.hpp"

#include <algorithm>
#include <csignal>

#include <fmt/core.h>

#include "base/files.hpp"
#include "base/text.hpp"

namespace reva::process {
namespace {

/// The fields of a process's status that follow its name, which may hold anything but the last ")".
std::vector<std::string_view> status_fields(const std::string& stat) {
  if (!stat.contains(')')) return {};
  // For "7 (a) b) S 1 50" the cut falls after the second ")", which leaves S, 1 and 50: state,
  // parent and group.
  return text::words(std::string_view{stat}.substr(stat.rfind(')') + 1));
}

}  // namespace

bool has_members_besides(pid_t group, std::initializer_list<pid_t> known) {
#ifdef __linux__
  std::error_code unreadable;
  for (const auto& entry : fs::directory_iterator{"/proc", unreadable}) {
    const auto pid = text::parse<pid_t>(entry.path().filename().string());
    if (!pid || std::ranges::find(known, *pid) != known.end()) continue;
    const auto stat = files::try_read(entry.path() / "stat").value_or("");
    const auto fields = status_fields(stat);
    // A process that ended during the scan reads as empty, has no fields and is passed over; "Z"
    // is one waiting to be reaped.
    if (fields.size() > 2 && fields[0] != "Z" && text::parse<pid_t>(fields[2]) == group) {
      return true;
    }
  }
#else
  (void)group, (void)known;
#endif
  return false;
}

bool has_ended(pid_t pid) {
#ifdef __linux__
  const auto stat = files::try_read(fmt::format("/proc/{}/stat", pid));
  if (stat) {
    const auto fields = status_fields(*stat);
    return fields.empty() || fields[0] == "Z";
  }
#endif
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace reva::process
