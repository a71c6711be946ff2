#include "system/minder.hpp"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "system/child.hpp"
#include "system/marked.hpp"

namespace reva::process {
namespace {

constexpr long pause_ns = 50'000'000;
constexpr std::size_t max_strays = 4096;

/// The minder's own memory after the fork: the desk's copy of it is never touched.
char environment[1 << 20];
pid_t strays[max_strays];
std::size_t stray_count = 0;

bool has_ended(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

void find_strays(const char* mark) {
  stray_count = 0;
  if (mark == nullptr) return;
  for_each_marked(mark, environment, [](pid_t pid, std::string_view rest) {
    if (rest.empty() && stray_count < max_strays) strays[stray_count++] = pid;
  });
}

void signal_all(pid_t group, int number) {
  ::kill(-group, number);
  for (std::size_t at = 0; at < stray_count; ++at) ::kill(strays[at], number);
}

bool strays_left() {
  for (std::size_t at = 0; at < stray_count; ++at) {
    if (!has_ended(strays[at])) return true;
  }
  return false;
}

/// The desk has died: its group and every process that carries its mark, however it regrouped, are
/// given the grace that the desk would have given them, and then killed.
[[noreturn]] void end_everything(pid_t program, const char* mark) {
  // Out of the group first, so that neither the firm end nor the count of who is left includes it.
  ::setpgid(0, 0);
  find_strays(mark);
  signal_all(program, SIGTERM);
  const long pauses = ending_grace.count() * 1'000'000 / pause_ns;
  for (long pause = 0; pause < pauses; ++pause) {
    // The program's own end leaves it waiting to be reaped here, which would keep its group.
    ::waitpid(program, nullptr, WNOHANG);
    if (has_ended(-program) && !strays_left()) break;
    const timespec pause_time{0, pause_ns};
    ::nanosleep(&pause_time, nullptr);
  }
  // Whatever they started during the grace carries the mark too.
  find_strays(mark);
  signal_all(program, SIGKILL);
  ::waitpid(program, nullptr, 0);
  ::_exit(0);
}

/// Ends as the program ended, so that whoever waits for the minder learns what the program did.
[[noreturn]] void end_as(int status) {
  if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
  const int number = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  ::sigaction(number, &standard, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  ::kill(::getpid(), number);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::kill(::getpid(), SIGKILL);
  ::_exit(128 + number);
}

}  // namespace

void mind(pid_t program, pid_t desk, const char* mark) {
  sigset_t awaited;
  sigemptyset(&awaited);
  sigaddset(&awaited, SIGCHLD);
  sigaddset(&awaited, SIGTERM);
  // Each check of the desk also follows a pause, should its death ever send no signal.
  const timespec tick{1, 0};
  for (;;) {
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(program, &status, WNOHANG)) < 0 && errno == EINTR) continue;
    if (ended == program) end_as(status);
    if (ended < 0) ::_exit(127);
    if (::getppid() != desk) end_everything(program, mark);
    siginfo_t received{};
    ::sigtimedwait(&awaited, &received, &tick);
  }
}

}  // namespace reva::process
