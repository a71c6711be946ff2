#include "system/processes/group_watcher.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/syscall.h>
#include <sys/timerfd.h>
#endif

#include "base/error.hpp"
#include "base/log.hpp"
#include "system/processes/child.hpp"
#include "system/processes/keeper.hpp"
#include "system/processes/new_process.hpp"
#include "system/processes/watcher_program.hpp"

namespace reva::process {
namespace {

using namespace std::chrono_literals;

/// A watcher that ends sooner than this after its start has failed, rather than been killed in
/// the course of things; after so many such ends in a row, the desk goes on without one for a
/// while.
constexpr auto steady_run = 10s;
constexpr int most_quick_ends = 4;
constexpr auto first_back_off = 500ms;
constexpr std::chrono::milliseconds first_retry = 1min;
constexpr std::chrono::milliseconds longest_retry = 1h;

void write_all(int to, const void* bytes, std::size_t size) {
  const auto* rest = static_cast<const char*>(bytes);
  while (size > 0) {
    const auto wrote = ::write(to, rest, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    rest += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
}

/// What the desk knows of its watcher.
struct Watching {
  std::string mark;
  /// The desk's environment when it started watching, which each watcher gets.
  std::optional<OwnEnvironment> environment;
  /// The write end of the watcher's pipe, which no child inherits; kept until the desk ends.
  Descriptor notices;
  pid_t watcher = 0;
  /// Readable once the watcher has ended.
  Descriptor watcher_ended;
  /// Each group, with its minder or 0.
  std::map<pid_t, pid_t> groups;
  std::chrono::steady_clock::time_point started;
  /// Ends soon after a start, in a row.
  int quick_ends = 0;
  /// Readable when the next watcher is due.
  Descriptor back_off;
};

std::mutex watching_mutex;
Watching watching;

void tell(const Watching& state, pid_t group, pid_t minder, bool running) {
  if (!state.notices) return;
  const Notice notice{group, minder, running};
  // A watcher that has gone is replaced, and then told of every group; until then, the next start
  // ends what this desk leaves.
  while (::write(state.notices.get(), &notice, sizeof notice) < 0 && errno == EINTR) continue;
}

void replace_ended_watcher();

/// Spawns the watcher, tells it of every group that runs, and has the keeper notice its end. The
/// pipe is made before `watching_mutex` is taken, as a child's start takes the two in that order.
void start_watcher(Watching& state, Pipe pipe) {
  int failure = 0;
  const auto watcher =
      spawn_watcher(pipe.read.get(), pipe.write.get(), state.mark, *state.environment, failure);
  if (failure != 0 || !watcher) {
    own_program_failed(fmt::format("could not start the watcher of the desk's programs ({})",
                                   failure != 0 ? OsError(failure).what() : "not built in"));
    return;
  }
  state.notices = std::move(pipe.write);
  state.watcher = *watcher;
  state.started = std::chrono::steady_clock::now();
  for (const auto& [group, minder] : state.groups) tell(state, group, minder, true);
#ifdef SYS_pidfd_open
  state.watcher_ended = Descriptor{static_cast<int>(::syscall(SYS_pidfd_open, *watcher, 0))};
  if (state.watcher_ended) keeper::watch(state.watcher_ended.get(), replace_ended_watcher);
#endif
}

void start_again() {
  log::on_failure(log::Level::Error, "could not start another watcher of the desk's programs", [] {
    Pipe pipe;
    std::lock_guard lock{watching_mutex};
    watching.back_off.close();
    start_watcher(watching, std::move(pipe));
  });
}

/// Waits `delay` before the next start, on the keeper's thread, which must not sleep.
void start_after(std::chrono::milliseconds delay) {
#ifdef __linux__
  if (delay > 0ms) {
    Descriptor timer{::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)};
    const auto seconds = std::chrono::floor<std::chrono::seconds>(delay);
    const itimerspec when{{0, 0},
                          {static_cast<time_t>(seconds.count()),
                           static_cast<long>(std::chrono::nanoseconds{delay - seconds}.count())}};
    if (timer && ::timerfd_settime(timer.get(), 0, &when, nullptr) == 0) {
      const int ready = timer.get();
      watching.back_off = std::move(timer);
      keeper::watch(ready, start_again);
      return;
    }
  }
#endif
  keeper::post(start_again);
}

/// A watcher that dies is replaced, by `watcher_restart_delay`, and the desk says so where it goes
/// on without one meanwhile.
void replace_ended_watcher() {
  std::lock_guard lock{watching_mutex};
  while (::waitpid(watching.watcher, nullptr, 0) < 0 && errno == EINTR) continue;
  watching.watcher = 0;
  watching.notices.close();
  const bool quick = std::chrono::steady_clock::now() - watching.started < steady_run;
  watching.quick_ends = quick ? watching.quick_ends + 1 : 1;
  const auto delay = watcher_restart_delay(watching.quick_ends);
  if (watching.quick_ends >= most_quick_ends) {
    own_program_failed(fmt::format(
        "the watcher of the desk's programs ended {} times in a row soon after its "
        "start; the desk goes on without one for {} minute(s), then tries again",
        watching.quick_ends, std::chrono::duration_cast<std::chrono::minutes>(delay).count()));
  } else {
    log::warn("the watcher of the desk's programs ended; starting another for {} group(s)",
              watching.groups.size());
  }
  start_after(delay);
}

}  // namespace

std::optional<pid_t> spawn_watcher(int notices_read, int notices_write, std::string_view mark,
                                   const OwnEnvironment& environment, int& failure) {
  const auto& program = own_program(watcher_program_name);
  if (!program) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", O_RDWR, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, notices_read, notices_at);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  in_own_group(attributes);
  std::string name{watcher_program_name};
  char* const argv[] = {name.data(), nullptr};
  pid_t watcher = 0;
  const auto entries = environment.entries();
  failure = ::posix_spawn(&watcher, program->c_str(), &actions, &attributes, argv, entries.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failure != 0) return 0;
  const auto size = static_cast<MarkSize>(std::min(mark.size(), max_mark));
  write_all(notices_write, &size, sizeof size);
  write_all(notices_write, mark.data(), size);
  return watcher;
}

std::chrono::milliseconds watcher_restart_delay(int quick_ends) {
  if (quick_ends <= 1) return 0ms;
  if (quick_ends < most_quick_ends) return first_back_off * (1 << (quick_ends - 2));
  const int doublings = std::min(quick_ends - most_quick_ends, 6);
  return std::min(first_retry * (1 << doublings), longest_retry);
}

void watch_groups(std::string_view mark) {
  static std::once_flag started;
  std::call_once(started, [&] {
    // Started from the keeper's thread, as each child is.
    keeper::run([mark = std::string{mark}, environment = OwnEnvironment{}] {
      Pipe pipe;
      std::lock_guard lock{watching_mutex};
      watching.mark = mark;
      watching.environment = environment;
      start_watcher(watching, std::move(pipe));
    });
  });
}

void watch_group(pid_t group, pid_t minder) {
  std::lock_guard lock{watching_mutex};
  watching.groups.insert_or_assign(group, minder);
  tell(watching, group, minder, true);
}

void unwatch_group(pid_t group) {
  std::lock_guard lock{watching_mutex};
  watching.groups.erase(group);
  tell(watching, group, 0, false);
}

}  // namespace reva::process
