/*
 * Takes a new process from its start to its program: standard streams, other descriptors, signals,
 * the wait at the gate and the exec. `connect` has to come before `close_all_but`, which may close
 * the very descriptors that the streams are copied from. `run` comes last: it fills in the child
 * mark and unblocks signals just before the exec, and if that fails, the error number goes through
 * the report pipe and the process ends with 127.
 */
#include "system/processes/new_process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/syscall.h>
#endif

namespace reva::process {
namespace {

void close_range_of(int from, int to) {
  if (from > to) return;
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, from, to, 0) == 0) return;
#endif
  for (int descriptor = from; descriptor <= to; ++descriptor) ::close(descriptor);
}

}  // namespace

bool read_all(int from, void* bytes, std::size_t size) {
  auto* rest = static_cast<char*>(bytes);
  while (size > 0) {
    const auto got = ::read(from, rest, size);
    if (got < 0 && errno == EINTR) continue;
    // An end of file before `size` bytes is a failure too; a size of zero succeeds without a read.
    if (got <= 0) return false;
    rest += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

void fail(int report, int number) {
  while (::write(report, &number, sizeof number) < 0 && errno == EINTR) continue;
  ::_exit(127);
}

int open_max() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 65536;
  return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

/// Not every library marks its descriptors close-on-exec; only the streams and those kept here stay
/// open.
void close_all_but(std::initializer_list<int> kept, int limit) {
  // `kept` must ascend and start above the streams: {3, 5} with a limit of 100 closes 4, then 6 to
  // 100.
  int from = STDERR_FILENO + 1;
  for (const int descriptor : kept) {
    close_range_of(from, descriptor - 1);
    from = descriptor + 1;
  }
  close_range_of(from, limit);
}

void connect(const Launch& launch, int report, Failed failed) {
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    int source = launch.streams[stream];
    if (source < 0) source = ::open("/dev/null", O_RDWR);
    if (source < 0) failed(report, errno);
    // A copy made by `dup2` stays open across exec, but a descriptor already in place keeps its
    // flags, so they are cleared by hand.
    if (source == stream) {
      ::fcntl(stream, F_SETFD, 0);
    } else if (::dup2(source, stream) < 0) {
      failed(report, errno);
    }
    if (launch.streams[stream] < 0 && source != stream) ::close(source);
  }
}

void restore_signals() {
  // Exec resets handlers by itself but leaves ignored signals ignored, hence this loop; SIGKILL
  // and SIGSTOP refuse the call, and already have their standard action.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &standard, nullptr);
}

void in_own_group(posix_spawnattr_t& attributes) {
  sigset_t signals;
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
}

void wait_for_gate(int gate) {
  char admitted = 0;
  ssize_t got = 0;
  while ((got = ::read(gate, &admitted, 1)) < 0 && errno == EINTR) continue;
  // An end of file means that the gate closed without a byte, so the program never runs.
  if (got != 1) ::_exit(127);
  ::close(gate);
}

void complete_child_mark(const Launch& launch, pid_t group) {
  if (launch.child_mark == nullptr) return;
  // The digits follow the mark's last space, where a mark completed before has them too.
  char* const space = std::strrchr(launch.child_mark, ' ');
  if (space == nullptr) return;
  char* const digits = space + 1;
  char reversed[16];
  std::size_t count = 0;
  for (auto rest = static_cast<unsigned long>(group); rest > 0 || count == 0; rest /= 10) {
    reversed[count++] = static_cast<char>('0' + rest % 10);
  }
  // Group 407 was stored as 7, 0, 4 and is written as 407; the mark needs room for `group_digits`
  // digits and a null.
  for (std::size_t at = 0; at < count && at < launch.group_digits; ++at) {
    digits[at] = reversed[count - 1 - at];
  }
  digits[std::min(count, launch.group_digits)] = '\0';
}

void run(const Launch& launch, int report) {
  complete_child_mark(launch, ::getpid());
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(launch.program, launch.argv, launch.envp);
  fail(report, errno);
}

}  // namespace reva::process
