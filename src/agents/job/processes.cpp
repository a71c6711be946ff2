/*
 * Asks the operating system when a process started, which processes share a group and when the
 * machine booted, with one set of bodies for Apple systems and another for the rest. A question
 * that cannot be answered gives an empty optional. Outside Apple systems a start is counted from
 * boot, so process_start_time depends on boot_time there.
 */
#include "agents/job/processes.hpp"

#include "base/files.hpp"
#include "base/text.hpp"
#include "system/processes/ending.hpp"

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

}  // namespace

#if defined(__APPLE__)

std::optional<Instant> process_start_time(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  proc_bsdinfo info{};
  // The call returns how many bytes it filled in, so a count other than the full size means no
  // answer.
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
  // A full buffer cannot be told from a list cut short, so 4,096 entries already give nothing.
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
  const auto status = process::status_of(pid);
  const auto booted = boot_time();
  if (!status || !booted) return std::nullopt;
  // The start is in clock ticks since boot.
  const long per_second = sysconf(_SC_CLK_TCK);
  if (per_second <= 0) return std::nullopt;
  // Multiplying first keeps fractions of a second: 250 ticks at 100 per second give 2,500,000
  // microseconds, where dividing first would give two whole seconds.
  const auto micros = static_cast<std::int64_t>(status->started * 1'000'000 /
                                                static_cast<std::uint64_t>(per_second));
  return *booted + std::chrono::microseconds{micros};
}

std::optional<std::vector<pid_t>> group_members(pid_t pgid) {
  std::vector<pid_t> found;
  if (const auto own = process::status_of(::getpid()); own && own->group == pgid) {
    found.push_back(::getpid());
  }
  process::for_each_process([&](pid_t pid, const process::Status& status) {
    if (status.group == pgid) found.push_back(pid);
  });
  if (found.size() >= most_members) return std::nullopt;
  return found;
}

std::optional<Instant> boot_time() {
  const auto stat = files::try_read("/proc/stat");
  if (!stat) return std::nullopt;
  for (const auto line : text::lines(*stat)) {
    if (const auto rest = text::strip_prefix(line, "btime ")) {
      // The value is in whole seconds, hence the zero microseconds; a number that does not parse
      // is passed over.
      if (const auto seconds = text::parse<std::int64_t>(text::trim(*rest))) {
        return from_timeval(*seconds, 0);
      }
    }
  }
  return std::nullopt;
}

#endif

}  // namespace reva::agents::job
