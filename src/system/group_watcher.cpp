#include "system/group_watcher.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/log.hpp"
#include "system/child.hpp"
#include "system/keeper.hpp"
#include "system/marked.hpp"

#ifdef __GLIBC__
extern char* program_invocation_name;
#endif

namespace reva::process {
namespace {

/// One change, written whole: a pipe never splits a write this small.
struct Notice {
  pid_t group = 0;
  /// The process that ends the group in the desk's stead, or 0.
  pid_t minder = 0;
  bool running = false;
};

constexpr std::size_t max_groups = 4096;
constexpr std::size_t max_strays = 4096;
constexpr long pause_ns = 50'000'000;

/// What the desk knows of its watcher. The watcher itself never touches it.
struct Watching {
  /// The write end of the watcher's pipe, which no child inherits; kept until the desk ends.
  Descriptor notices;
  pid_t watcher = 0;
  /// Readable once the watcher has ended.
  Descriptor watcher_ended;
  /// Each group, with its minder or 0.
  std::map<pid_t, pid_t> groups;
};

std::mutex watching_mutex;
Watching watching;

/// What follows runs in the forked watcher of a desk that may have many threads, and so calls only
/// what is safe after such a fork: system calls on memory of its own, all made before the fork.

char mark_entry[512];
/// How many bytes of the desk's arguments the system shows, which the watcher writes its name over.
std::size_t arguments_size = 0;
char environment[1 << 20];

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

/// Whatever ends the desk by its name, such as `killall`, leaves its watcher be.
void take_own_name() {
#ifdef __linux__
  ::prctl(PR_SET_NAME, watcher_name.data());
#endif
#ifdef __GLIBC__
  if (arguments_size > watcher_name.size() && program_invocation_name != nullptr) {
    std::memset(program_invocation_name, 0, arguments_size);
    std::memcpy(program_invocation_name, watcher_name.data(), watcher_name.size());
  }
#endif
}

bool has_ended(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

char status[512];

/// Whether `pid` runs, and does not merely wait to be reaped.
bool runs(pid_t pid) {
  if (pid <= 0 || has_ended(pid)) return false;
  char path[32] = "/proc/";
  std::size_t at = 6;
  char digits[16];
  int count = 0;
  for (pid_t rest = pid; rest > 0; rest /= 10) digits[count++] = static_cast<char>('0' + rest % 10);
  while (count > 0) path[at++] = digits[--count];
  std::memcpy(path + at, "/stat", sizeof "/stat");
  const int file = ::open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  const auto got = ::read(file, status, sizeof status - 1);
  ::close(file);
  if (got <= 0) return false;
  const char* name_end = nullptr;
  for (ssize_t place = 0; place < got; ++place) {
    if (status[place] == ')') name_end = status + place;
  }
  return name_end != nullptr && name_end + 2 < status + got && name_end[2] != 'Z';
}

/// A group, or a process that left one, and whether it has been asked to end.
struct Watched {
  pid_t id = 0;
  pid_t group = 0;
  bool asked = false;
};

class Groups {
 public:
  void note(const Notice& notice) {
    // A signal to group 0 or -1 would reach far more than a child's group.
    if (notice.group <= 1) return;
    for (std::size_t at = 0; at < count_; ++at) {
      if (groups_[at].id != notice.group) continue;
      groups_[at] = groups_[--count_];
      minders_[at] = minders_[count_];
      break;
    }
    if (notice.running && count_ < max_groups) {
      minders_[count_] = notice.minder;
      groups_[count_++] = {notice.group, notice.group};
    }
  }

  /// As the desk ends a child: SIGTERM, a grace, then SIGKILL to whatever is left, whether it
  /// stayed in its group or left it. A group's minder asks it, and what left it, to end; this asks
  /// only where no minder does, as a program given SIGTERM twice may lose its clean-up.
  void end() {
    // The groups as they were, for what left a group that has ended since.
    known_count_ = count_;
    for (std::size_t at = 0; at < count_; ++at) known_[at] = {groups_[at].id, minders_[at]};
    find_strays();
    ask();
    const auto pauses = ending_grace.count() * 1'000'000 / pause_ns;
    for (long pause = 0; pause < pauses && count_ + strays_ > 0; ++pause) {
      pause_briefly();
      ask();
      prune(groups_.data(), count_, [](pid_t group) { return has_ended(-group); });
      prune(strays_found_.data(), strays_, has_ended);
    }
    // Whatever they started during the grace carries the mark too.
    find_strays();
    for (std::size_t at = 0; at < count_; ++at) ::kill(-groups_[at].id, SIGKILL);
    for (std::size_t at = 0; at < strays_; ++at) ::kill(strays_found_[at].id, SIGKILL);
  }

 private:
  /// What carries a child's mark and left its group, with the group it left.
  void find_strays() {
    strays_ = 0;
    for_each_marked(mark_entry, environment, [this](pid_t pid, std::string_view rest) {
      pid_t group = 0;
      for (const char digit : rest) group = group * 10 + (digit - '0');
      if (strays_ < max_strays && ::getpgid(pid) != group) strays_found_[strays_++] = {pid, group};
    });
  }

  bool minded(pid_t group) const {
    for (std::size_t at = 0; at < known_count_; ++at) {
      if (known_[at].group == group) return runs(known_[at].minder);
    }
    return false;
  }

  void ask() {
    for (std::size_t at = 0; at < count_; ++at) {
      auto& watched = groups_[at];
      if (watched.asked || runs(minders_[at])) continue;
      ::kill(-watched.id, SIGTERM);
      watched.asked = true;
    }
    for (std::size_t at = 0; at < strays_; ++at) {
      auto& stray = strays_found_[at];
      if (stray.asked || minded(stray.group)) continue;
      ::kill(stray.id, SIGTERM);
      stray.asked = true;
    }
  }

  template <typename Ended>
  void prune(Watched* watched, std::size_t& count, Ended ended) {
    for (std::size_t at = 0; at < count;) {
      if (ended(watched[at].id)) {
        if (watched == groups_.data()) minders_[at] = minders_[count - 1];
        watched[at] = watched[--count];
      } else {
        ++at;
      }
    }
  }

  std::array<Watched, max_groups> groups_{};
  std::array<pid_t, max_groups> minders_{};
  std::size_t count_ = 0;
  struct Minded {
    pid_t group = 0;
    pid_t minder = 0;
  };
  std::array<Minded, max_groups> known_{};
  std::size_t known_count_ = 0;
  std::array<Watched, max_strays> strays_found_{};
  std::size_t strays_ = 0;
};

/// Constant-initialised, so the watcher takes no lock to reach it.
Groups watched;

[[noreturn]] void watch(int from, int open_max) {
  stand_apart();
  take_own_name();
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

void tell(const Watching& state, pid_t group, pid_t minder, bool running) {
  if (!state.notices) return;
  const Notice notice{group, minder, running};
  // A watcher that has gone is replaced, and then told of every group; until then, the next start
  // ends what this desk leaves.
  while (::write(state.notices.get(), &notice, sizeof notice) < 0 && errno == EINTR) continue;
}

void replace_ended_watcher();

/// Forks the watcher, tells it of every group that runs, and has the keeper notice its end. The
/// pipe is made before `watching_mutex` is taken, as a child's start takes the two in that order.
void start_watcher(Watching& state, Pipe pipe) {
  const int limit = open_max();
  const pid_t watcher = ::fork();
  if (watcher < 0) throw OsError(errno);
  if (watcher == 0) watch(pipe.read.get(), limit);
  state.notices = std::move(pipe.write);
  state.watcher = watcher;
  for (const auto& [group, minder] : state.groups) tell(state, group, minder, true);
#ifdef SYS_pidfd_open
  state.watcher_ended = Descriptor{static_cast<int>(::syscall(SYS_pidfd_open, watcher, 0))};
  if (state.watcher_ended) keeper::watch(state.watcher_ended.get(), replace_ended_watcher);
#endif
}

void replace_ended_watcher() {
  log::on_failure(log::Level::Error, "could not start another watcher of the desk's programs", [] {
    Pipe pipe;
    std::lock_guard lock{watching_mutex};
    while (::waitpid(watching.watcher, nullptr, 0) < 0 && errno == EINTR) continue;
    log::warn("the watcher of the desk's programs ended; starting another for {} group(s)",
              watching.groups.size());
    start_watcher(watching, std::move(pipe));
  });
}

std::size_t shown_arguments_size() {
  const auto shown = files::try_read("/proc/self/cmdline").value_or("");
#ifdef __GLIBC__
  // Only where the arguments start at the program's name is it known what to write over.
  if (program_invocation_name == nullptr || !shown.starts_with(program_invocation_name)) return 0;
#endif
  return shown.size();
}

}  // namespace

void watch_groups(std::string_view mark) {
  static std::once_flag started;
  std::call_once(started, [&] {
    const auto entry_size = std::min(mark.size(), sizeof mark_entry - 1);
    std::memcpy(mark_entry, mark.data(), entry_size);
    arguments_size = shown_arguments_size();
    // Started from the keeper's thread, as each child is, so that the two never fork at once.
    keeper::run([] {
      Pipe pipe;
      std::lock_guard lock{watching_mutex};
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
