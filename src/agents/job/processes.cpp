#include "agents/job/processes.hpp"

#include "base/files.hpp"
#include "base/text.hpp"

#if defined(__APPLE__)
#include <libproc.h>
#include <sys/sysctl.h>
#else
#include <unistd.h>
#endif

namespace reva::agents::job {
namespace {

constexpr std::size_t most_members = 4096;

Instant from_timeval(std::int64_t seconds, std::int64_t micros) {
  return Instant{std::chrono::seconds{seconds} + std::chrono::microseconds{micros}};
}

#if !defined(__APPLE__)

/// The fields of /proc/<pid>/stat after the command name, which may itself hold spaces.
std::optional<std::vector<std::string_view>> stat_fields(const std::string& stat) {
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  return text::words(std::string_view{stat}.substr(close + 1));
}

std::optional<std::string> stat_of(pid_t pid) {
  return files::try_read(fs::path{"/proc"} / std::to_string(pid) / "stat");
}

#endif

}  // namespace

#if defined(__APPLE__)

std::optional<Instant> process_start_time(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  proc_bsdinfo info{};
  if (proc_pidinfo(pid, PROC_PIDTBSDINFO, 0, &info, sizeof info) != sizeof info) {
    return std::nullopt;
  }
  return from_timeval(info.pbi_start_tvsec, info.pbi_start_tvusec);
}

std::optional<std::vector<pid_t>> group_members(pid_t pgid) {
  std::vector<pid_t> found(most_members);
  const int bytes =
      proc_listpgrppids(pgid, found.data(), static_cast<int>(found.size() * sizeof(pid_t)));
  if (bytes < 0) return std::nullopt;
  found.resize(static_cast<std::size_t>(bytes) / sizeof(pid_t));
  if (found.size() >= most_members) return std::nullopt;
  return found;
}

std::optional<Instant> boot_time() {
  timeval booted{};
  std::size_t size = sizeof booted;
  int name[] = {CTL_KERN, KERN_BOOTTIME};
  if (sysctl(name, 2, &booted, &size, nullptr, 0) != 0) return std::nullopt;
  return from_timeval(booted.tv_sec, booted.tv_usec);
}

#else

std::optional<Instant> process_start_time(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  const auto stat = stat_of(pid);
  const auto booted = boot_time();
  if (!stat || !booted) return std::nullopt;
  const auto fields = stat_fields(*stat);
  // The start time is the 22nd field, the 20th after the name, in clock ticks since boot.
  if (!fields || fields->size() < 20) return std::nullopt;
  const auto ticks = text::parse<std::uint64_t>((*fields)[19]);
  const long per_second = sysconf(_SC_CLK_TCK);
  if (!ticks || per_second <= 0) return std::nullopt;
  const auto micros =
      static_cast<std::int64_t>(*ticks * 1'000'000 / static_cast<std::uint64_t>(per_second));
  return *booted + std::chrono::microseconds{micros};
}

std::optional<std::vector<pid_t>> group_members(pid_t pgid) {
  std::vector<pid_t> found;
  for (const auto& name : files::names_in("/proc")) {
    const auto pid = text::parse<pid_t>(name);
    if (!pid) continue;
    const auto stat = stat_of(*pid);
    if (!stat) continue;
    const auto fields = stat_fields(*stat);
    // The group is the 5th field, the 3rd after the name.
    if (fields && fields->size() > 2 && text::parse<pid_t>((*fields)[2]) == pgid) {
      found.push_back(*pid);
      if (found.size() >= most_members) return std::nullopt;
    }
  }
  return found;
}

std::optional<Instant> boot_time() {
  const auto stat = files::try_read("/proc/stat");
  if (!stat) return std::nullopt;
  for (const auto line : text::lines(*stat)) {
    if (const auto rest = text::strip_prefix(line, "btime ")) {
      if (const auto seconds = text::parse<std::int64_t>(text::trim(*rest))) {
        return from_timeval(*seconds, 0);
      }
    }
  }
  return std::nullopt;
}

#endif

}  // namespace reva::agents::job
