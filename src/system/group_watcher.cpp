#include "system/group_watcher.hpp"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <mutex>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/syscall.h>
#endif

#include "base/error.hpp"
#include "system/child.hpp"

namespace reva::process {
namespace {

/// One change, written whole: a pipe never splits a write this small.
struct Notice {
  pid_t group = 0;
  bool running = false;
};

constexpr std::size_t max_groups = 4096;
constexpr long pause_ns = 50'000'000;

/// The write end of the watcher's pipe, which no child inherits; kept until the desk ends.
Descriptor notices_end;
std::atomic<int> notices{-1};

/// What follows runs in the forked watcher of a desk that may have many threads, and so calls only
/// what is safe after such a fork: system calls on memory of its own.

void pause_briefly() {
  const timespec pause{0, pause_ns};
  ::nanosleep(&pause, nullptr);
}

/// Nothing of the desk's is kept open: a pipe's end held here would keep its reader waiting.
void close_all_but(int kept, int open_max) {
  const int null = ::open("/dev/null", O_RDWR);
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(null, stream);
#ifdef SYS_close_range
  const bool below_closed =
      kept == STDERR_FILENO + 1 || ::syscall(SYS_close_range, STDERR_FILENO + 1, kept - 1, 0) == 0;
  if (below_closed && ::syscall(SYS_close_range, kept + 1, ~0U, 0) == 0) return;
#endif
  for (int descriptor = STDERR_FILENO + 1; descriptor < open_max; ++descriptor) {
    if (descriptor != kept) ::close(descriptor);
  }
}

/// Only the desk's death ends the watcher; it has its own group, which a signal to the desk's
/// does not reach.
void stand_apart() {
  ::setpgid(0, 0);
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU}) {
    ::sigaction(signal, &ignored, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

class Groups {
 public:
  void note(const Notice& notice) {
    // A signal to group 0 or -1 would reach far more than a child's group.
    if (notice.group <= 1) return;
    for (std::size_t at = 0; at < count_; ++at) {
      if (groups_[at] != notice.group) continue;
      groups_[at] = groups_[--count_];
      break;
    }
    if (notice.running && count_ < max_groups) groups_[count_++] = notice.group;
  }

  /// As the desk ends a child: SIGTERM, a grace, then SIGKILL to whatever is left.
  void end() {
    signal(SIGTERM);
    const auto pauses = ending_grace.count() * 1'000'000 / pause_ns;
    for (long pause = 0; pause < pauses && count_ > 0; ++pause) {
      pause_briefly();
      for (std::size_t at = 0; at < count_;) {
        if (::kill(-groups_[at], 0) != 0 && errno == ESRCH) {
          groups_[at] = groups_[--count_];
        } else {
          ++at;
        }
      }
    }
    signal(SIGKILL);
  }

 private:
  void signal(int number) const {
    for (std::size_t at = 0; at < count_; ++at) ::kill(-groups_[at], number);
  }

  std::array<pid_t, max_groups> groups_{};
  std::size_t count_ = 0;
};

/// Constant-initialised, so the watcher takes no lock to reach it.
Groups watched;

[[noreturn]] void watch(int from, int open_max) {
  stand_apart();
  close_all_but(from, open_max);
  Notice notice;
  auto* bytes = reinterpret_cast<char*>(&notice);
  std::size_t filled = 0;
  for (;;) {
    const auto got = ::read(from, bytes + filled, sizeof notice - filled);
    if (got < 0 && errno == EINTR) continue;
    // The write end was the desk's alone, so its end is the desk's.
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
    if (filled < sizeof notice) continue;
    watched.note(notice);
    filled = 0;
  }
  watched.end();
  ::_exit(0);
}

int open_max() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 65536;
  return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

void tell(pid_t group, bool running) {
  const int to = notices.load();
  if (to < 0) return;
  const Notice notice{group, running};
  // A watcher that has gone cannot be helped; the next start ends what this desk leaves.
  while (::write(to, &notice, sizeof notice) < 0 && errno == EINTR) continue;
}

}  // namespace

void watch_groups() {
  static std::once_flag started;
  std::call_once(started, [] {
    Pipe pipe;
    const int limit = open_max();
    const pid_t watcher = ::fork();
    if (watcher < 0) throw OsError(errno);
    if (watcher == 0) watch(pipe.read.get(), limit);
    notices_end = std::move(pipe.write);
    notices = notices_end.get();
  });
}

void watch_group(pid_t group) { tell(group, true); }

void unwatch_group(pid_t group) { tell(group, false); }

}  // namespace reva::process
