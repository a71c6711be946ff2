/*
 * Reads process facts from `/proc` on Linux and, for start times alone, from `sysctl` on macOS.
 * `for_each_process` and, off macOS, `started_at` go through `status_of`, which reads the stat
 * line and leaves its fields to `parse_status`. A process may end at any moment between these
 * steps, so a failed read means nothing is told, not an error.
 */
#include "system/processes/status.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#ifdef __APPLE__
#include <sys/sysctl.h>
#endif

namespace reva::process {
namespace {

#ifdef __linux__
/// The fields that follow the name, which may hold anything but the last ")".
std::optional<Status> parse_status(const char* stat, std::size_t size) {
  // The name may itself hold ")": in "7 (a) b) S 1 7" only the last one ends it, and the fields
  // after it hold none.
  const char* name_end = nullptr;
  for (std::size_t at = 0; at < size; ++at) {
    if (stat[at] == ')') name_end = stat + at;
  }
  if (name_end == nullptr) return std::nullopt;
  Status status;
  int field = 0;
  std::uint64_t number = 0;
  bool in_word = false;
  // Runs at the end of each word, before `field` rises. After ") S 1 7", the state is field 0, the
  // parent 1 is field 1 and the group 7 is field 2.
  const auto take = [&] {
    // Counted from the state, the third field of all: the parent is the fourth, the group the
    // fifth, the threads the 20th, the start the 22nd.
    if (field == 1) status.parent = static_cast<pid_t>(number);
    if (field == 2) status.group = static_cast<pid_t>(number);
    if (field == 17) status.threads = static_cast<int>(number);
    if (field == 19) status.started = number;
  };
  for (const char* at = name_end + 1; at < stat + size; ++at) {
    if (*at == ' ' || *at == '\n') {
      if (in_word) take(), ++field;
      in_word = false;
      number = 0;
      continue;
    }
    if (!in_word && field == 0) status.state = *at;
    in_word = true;
    if (*at >= '0' && *at <= '9') number = number * 10 + static_cast<std::uint64_t>(*at - '0');
  }
  if (in_word) take(), ++field;
  // The start is field 19, so fewer than 20 words means that it was never reached.
  if (field < 20) return std::nullopt;
  return status;
}
#endif

}  // namespace

std::optional<Status> status_of(pid_t pid) {
#ifdef __linux__
  if (pid <= 0) return std::nullopt;
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const int file = ::open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return std::nullopt;
  char stat[1024];
  ssize_t got = 0;
  while ((got = ::read(file, stat, sizeof stat)) < 0 && errno == EINTR) continue;
  ::close(file);
  // A process that ends after the open makes the read fail, and counts as gone.
  if (got <= 0) return std::nullopt;
  return parse_status(stat, static_cast<std::size_t>(got));
#else
  (void)pid;
  return std::nullopt;
#endif
}

void for_each_process(const std::function<void(pid_t, const Status&)>& found) {
#ifdef __linux__
  DIR* const folder = ::opendir("/proc");
  if (folder == nullptr) return;
  const pid_t self = ::getpid();
  while (const dirent* entry = ::readdir(folder)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // Keeps only the entries that are whole positive numbers, as `/proc` also holds names such as
    // "meminfo".
    if (end == entry->d_name || *end != '\0' || pid <= 0 || pid == self) continue;
    if (const auto status = status_of(static_cast<pid_t>(pid))) {
      found(static_cast<pid_t>(pid), *status);
    }
  }
  ::closedir(folder);
#else
  (void)found;
#endif
}

std::optional<std::uint64_t> started_at(pid_t pid) {
#ifdef __APPLE__
  int name[] = {CTL_KERN, KERN_PROC, KERN_PROC_PID, pid};
  kinfo_proc info{};
  std::size_t size = sizeof info;
  // For a process that has gone, the call can succeed and yet fill in nothing, which only the size
  // shows.
  if (::sysctl(name, 4, &info, &size, nullptr, 0) != 0 || size == 0) return std::nullopt;
  const auto& started = info.kp_proc.p_starttime;
  // Microseconds here, ticks on Linux: 2 s and 5 µs give 2,000,005. Such values can be compared
  // only with others from the same system.
  return static_cast<std::uint64_t>(started.tv_sec) * 1'000'000 +
         static_cast<std::uint64_t>(started.tv_usec);
#else
  return status_of(pid).transform([](const Status& status) { return status.started; });
#endif
}

}  // namespace reva::process
