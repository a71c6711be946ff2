#include "system/processes/watcher_program.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/syscall.h>
#endif

#include "system/processes/child.hpp"
#include "system/processes/marked.hpp"
#include "system/processes/new_process.hpp"
#include "system/processes/own_programs.hpp"

namespace reva::process {
namespace {

/// Where the watcher reads its notices.
constexpr int notices_at = 3;

constexpr std::size_t max_groups = 4096;
constexpr std::size_t max_strays = 4096;
constexpr long pause_ns = 50'000'000;

/// The mark, as it comes first through the pipe: its size, then its bytes.
using MarkSize = std::uint16_t;
constexpr std::size_t max_mark = 512;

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

char mark_entry[max_mark + 1];
char environment_read[1 << 20];
char status[512];

void pause_briefly() {
  const timespec pause{0, pause_ns};
  ::nanosleep(&pause, nullptr);
}

/// Only the desk's death ends the watcher; it has its own group, which a signal to the desk's
/// does not reach, and keeps nothing of the desk's open, as a pipe's end held here would keep its
/// reader waiting.
void stand_apart() {
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU}) {
    ::sigaction(signal, &ignored, nullptr);
  }
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, notices_at + 1, ~0U, 0) == 0) return;
#endif
  for (int descriptor = notices_at + 1; descriptor < 1024; ++descriptor) ::close(descriptor);
}

bool has_ended(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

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
    for_each_marked(mark_entry, environment_read, [this](pid_t pid, std::string_view rest) {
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

Groups watched;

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
  sigset_t signals;
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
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

void run_watcher_program() {
  stand_apart();
  MarkSize size = 0;
  if (!read_all(notices_at, &size, sizeof size) || size > max_mark ||
      !read_all(notices_at, mark_entry, size)) {
    ::_exit(1);
  }
  mark_entry[size] = '\0';
  Notice notice;
  // The write end was the desk's alone, so its end is the desk's.
  while (read_all(notices_at, &notice, sizeof notice)) watched.note(notice);
  watched.end();
  ::_exit(0);
}

}  // namespace reva::process
