/*
 * Reads memory and scheduling figures of Linux processes from the text files under /proc. The
 * memory functions for one process name a file and a label, and a shared helper finds the number
 * behind that label. The group functions add such a figure up over the processes whose group
 * matches.
 */
#include "bench/processes.hpp"

#include <unistd.h>

#include "base/files.hpp"
#include "base/text.hpp"

namespace reva::bench {
namespace {

const fs::path all_processes = "/proc";

fs::path folder_of(pid_t process) { return all_processes / std::to_string(process); }

/// Reads a line such as "Pss:  2048 kB". A process that has ended has none.
double megabytes_in(const fs::path& file, std::string_view label) {
  const auto lines = files::try_read(file).value_or("");
  const auto found = text::split_once(lines, label);
  // After "\nPss:" the first word of "  2048 kB" is 2048, which gives 2.0. The newline in the
  // callers' labels keeps them from matching the end of a longer name, such as "SwapPss:".
  return found ? text::parse<std::int64_t>(text::words(found->second).at(0)).value() / 1024.0 : 0;
}

double sum_over_group(pid_t group, double (*figure)(pid_t)) {
  double total = 0;
  for (const auto& name : files::names_in(all_processes)) {
    const auto process = text::parse<pid_t>(name);
    // Entries that are no number, such as "self", are skipped. For a process that ended after the
    // listing, getpgid gives -1, which matches no real group.
    if (process && ::getpgid(*process) == group) total += figure(*process);
  }
  return total;
}

}  // namespace

double peak_megabytes(pid_t process) {
  return megabytes_in(folder_of(process) / "status", "\nVmHWM:");
}

double process_megabytes(pid_t process) {
  return megabytes_in(folder_of(process) / "smaps_rollup", "\nPss:");
}

double group_megabytes(pid_t group) { return sum_over_group(group, process_megabytes); }

double anonymous_megabytes(pid_t process) {
  return megabytes_in(folder_of(process) / "smaps_rollup", "\nAnonymous:");
}

double private_megabytes(pid_t process) {
  const auto rollup = folder_of(process) / "smaps_rollup";
  return megabytes_in(rollup, "\nPrivate_Clean:") + megabytes_in(rollup, "\nPrivate_Dirty:");
}

double group_anonymous_megabytes(pid_t group) { return sum_over_group(group, anonymous_megabytes); }

std::int64_t times_run(pid_t process) {
  const auto threads = folder_of(process) / "task";
  std::int64_t total = 0;
  for (const auto& thread : files::names_in(threads)) {
    const auto figures = files::read(threads / thread / "schedstat");
    // The third figure of schedstat counts the turns the thread has had on a processor.
    total += text::parse<std::int64_t>(text::words(figures).at(2)).value();
  }
  return total;
}

}  // namespace reva::bench
