#include "system/launch.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <initializer_list>
#include <optional>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

#include "base/descriptor.hpp"
#include "base/error.hpp"
#include "system/minder.hpp"
#include "system/minder_program.hpp"

namespace reva::process {
namespace {

struct Ends {
  Descriptor read;
  Descriptor write;
};

Ends private_pipe() {
  int ends[2];
  if (::pipe(ends) != 0) throw OsError(errno);
  for (const int end : ends) ::fcntl(end, F_SETFD, FD_CLOEXEC);
  return {Descriptor{ends[0]}, Descriptor{ends[1]}};
}

int open_max() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 65536;
  return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

/// What follows runs in the new process of a desk that has many threads, before its program does,
/// and so calls only what is safe after such a fork: system calls on memory of its own.

[[noreturn]] void fail(int report, int number) {
  while (::write(report, &number, sizeof number) < 0 && errno == EINTR) continue;
  ::_exit(127);
}

void close_range_of(int from, int to) {
  if (from > to) return;
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, from, to, 0) == 0) return;
#endif
  for (int descriptor = from; descriptor <= to; ++descriptor) ::close(descriptor);
}

/// Not every library marks its descriptors close-on-exec; only the streams and those kept here,
/// in rising order, stay open.
void close_all_but(std::initializer_list<int> kept, int limit) {
  int from = STDERR_FILENO + 1;
  for (const int descriptor : kept) {
    close_range_of(from, descriptor - 1);
    from = descriptor + 1;
  }
  close_range_of(from, limit);
}

void close_all_but(int one, int other, int limit) {
  close_all_but({std::min(one, other), std::max(one, other)}, limit);
}

void connect(const Launch& launch, int report, void (*failed)(int report, int number)) {
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    int source = launch.streams[stream];
    if (source < 0) source = ::open("/dev/null", O_RDWR);
    if (source < 0) failed(report, errno);
    if (source == stream) {
      ::fcntl(stream, F_SETFD, 0);
    } else if (::dup2(source, stream) < 0) {
      failed(report, errno);
    }
    if (launch.streams[stream] < 0 && source != stream) ::close(source);
  }
}

void restore_signals() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &standard, nullptr);
}

void wait_for_gate(int gate) {
  char admitted = 0;
  ssize_t got = 0;
  while ((got = ::read(gate, &admitted, 1)) < 0 && errno == EINTR) continue;
  // The desk closed the gate without a word: it died, or it could not write the child down.
  if (got != 1) ::_exit(127);
  ::close(gate);
}

[[noreturn]] void run(const Launch& launch, int report) {
  complete_child_mark(launch, ::getpid());
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(launch.program, launch.argv, launch.envp);
  fail(report, errno);
}

#ifdef __linux__
/// What the minder tells the desk first, in one write: the program's id, or why there is none.
struct Begun {
  pid_t program = 0;
  int failure = 0;
};

void tell(int report, const Begun& begun) {
  while (::write(report, &begun, sizeof begun) < 0 && errno == EINTR) continue;
}

[[noreturn]] void fail_to_begin(int report, int number) {
  tell(report, {0, number});
  ::_exit(127);
}

}  // namespace

/// The new process stays as the program's minder, in the program's group, and forks the program.
[[noreturn]] void begin_minded(const Launch& launch, int gate, int report, int ended, pid_t desk,
                               int limit) {
  // Its memory is the desk's, secrets and all: no one reads it, and it leaves no core behind.
  ::prctl(PR_SET_DUMPABLE, 0);
  ::prctl(PR_SET_NAME, minder_name);
  sigset_t all;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, nullptr);
  restore_signals();
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // A desk that died before the signal was asked for sends none.
  if (::getppid() != desk) ::_exit(127);
  connect(launch, report, fail_to_begin);
  int kept[] = {gate, report, ended};
  std::sort(std::begin(kept), std::end(kept));
  close_all_but({kept[0], kept[1], kept[2]}, limit);
  if (launch.folder != nullptr && ::chdir(launch.folder) != 0) fail_to_begin(report, errno);
  Relays relays;
  int written[relayed_streams] = {-1, -1};
  for (int at = 0; at < relayed_streams; ++at) {
    const int stream = STDOUT_FILENO + at;
    struct stat seen {};
    if (::fstat(stream, &seen) != 0 || !(S_ISFIFO(seen.st_mode) || S_ISSOCK(seen.st_mode)))
      continue;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) fail_to_begin(report, errno);
    relays[at] = {ends[0], ::fcntl(stream, F_DUPFD_CLOEXEC, 0)};
    written[at] = ends[1];
  }
  const pid_t minder = ::getpid();
  const pid_t program = ::fork();
  if (program < 0) fail_to_begin(report, errno);
  if (program == 0) {
    for (int at = 0; at < relayed_streams; ++at) {
      if (written[at] >= 0) ::dup2(written[at], STDOUT_FILENO + at);
    }
    ::setpgid(0, 0);
    // Asked politely, as the watcher would ask it, since some programs clean up only then.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != minder) ::_exit(127);
    ::close(ended);
    wait_for_gate(gate);
    run(launch, report);
  }
  // The program leads the group, as it would alone; the minder joins it, so that the signals that
  // the desk sends the group reach the minder too, which takes them without dying of them.
  ::setpgid(program, program);
  if (::setpgid(0, program) != 0) {
    ::kill(program, SIGKILL);
    fail_to_begin(report, errno);
  }
  // Only the program's copies of the streams and the gate stay open, and the relays, so that the
  // desk's ends see them close just when the program's do.
  for (const int kept : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO, gate}) ::close(kept);
  for (const int end : written) ::close(end);
  tell(report, {program, 0});
  ::close(report);
  complete_child_mark(launch, program);
  mind(program, desk, launch.child_mark, ended, relays);
}

namespace {
#endif

[[noreturn]] void become(const Launch& launch, int gate, int report, int ended, pid_t desk,
                         int limit) {
#ifdef __linux__
  if (launch.dies_with_desk) begin_minded(launch, gate, report, ended, desk, limit);
#endif
  ::setpgid(0, 0);
  restore_signals();
  connect(launch, report, fail);
  close_all_but(gate, report, limit);
  if (launch.folder != nullptr && ::chdir(launch.folder) != 0) fail(report, errno);
  wait_for_gate(gate);
  run(launch, report);
}

/// One that has not run its program is killed, as a minder would wait for ever.
void reap(pid_t pid) {
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) continue;
}

}  // namespace

void complete_child_mark(const Launch& launch, pid_t group) {
  if (launch.child_mark == nullptr) return;
  char* const digits = launch.child_mark + std::strlen(launch.child_mark) - launch.group_digits;
  char reversed[16];
  std::size_t count = 0;
  for (auto rest = static_cast<unsigned long>(group); rest > 0 || count == 0; rest /= 10) {
    reversed[count++] = static_cast<char>('0' + rest % 10);
  }
  for (std::size_t at = 0; at < count && at < launch.group_digits; ++at) {
    digits[at] = reversed[count - 1 - at];
  }
  digits[std::min(count, launch.group_digits)] = '\0';
}

Launched launch(const Launch& launch, const std::function<void(pid_t, pid_t)>& admit) {
  auto gate = private_pipe();
  auto report = private_pipe();
  auto ended = private_pipe();
  const int limit = open_max();
  const pid_t desk = ::getpid();
  int spawn_failure = 0;
  std::optional<pid_t> spawned;
#ifdef __linux__
  if (launch.dies_with_desk) {
    spawned =
        spawn_minder(launch, gate.read.get(), report.write.get(), ended.write.get(), spawn_failure);
  }
#endif
  if (spawn_failure != 0) return {0, spawn_failure};
  // Where the minder's program is missing, the minder is a fork of the desk.
  const pid_t pid = spawned ? *spawned : ::fork();
  if (pid < 0) return {0, errno};
  if (pid == 0) become(launch, gate.read.get(), report.write.get(), ended.write.get(), desk, limit);
  gate.read.close();
  report.write.close();
  ended.write.close();
  Launched launched{pid, 0, 0, {}};
#ifdef __linux__
  if (launch.dies_with_desk) {
    Begun begun;
    ssize_t got = 0;
    while ((got = ::read(report.read.get(), &begun, sizeof begun)) < 0 && errno == EINTR) continue;
    if (got != sizeof begun || begun.program <= 0) {
      reap(pid);
      return {0, got == sizeof begun && begun.failure != 0 ? begun.failure : EIO};
    }
    launched = {begun.program, 0, pid, std::move(ended.read)};
  }
#endif
  try {
    admit(launched.pid, launched.minder);
  } catch (...) {
    gate.write.close();
    reap(pid);
    throw;
  }
  const char admitted = 1;
  while (::write(gate.write.get(), &admitted, 1) < 0 && errno == EINTR) continue;
  gate.write.close();
  // The report's end closes when the program runs; before that, only a failure is written to it.
  int failure = 0;
  ssize_t got = 0;
  while ((got = ::read(report.read.get(), &failure, sizeof failure)) < 0 && errno == EINTR)
    continue;
  launched.failure = got == sizeof failure ? failure : 0;
  return launched;
}

}  // namespace reva::process
