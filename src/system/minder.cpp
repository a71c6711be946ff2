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

/// Tells the desk how the program ended, in one write that a pipe never splits.
void tell_ended(int ended, int status) {
  while (::write(ended, &status, sizeof status) < 0 && errno == EINTR) continue;
  ::close(ended);
}

}  // namespace

void mind(pid_t program, pid_t desk, const char* mark, int ended) {
  sigset_t awaited;
  sigemptyset(&awaited);
  sigaddset(&awaited, SIGCHLD);
  sigaddset(&awaited, SIGTERM);
  // Each check of the desk also follows a pause, should its death ever send no signal.
  const timespec tick{1, 0};
  bool reaped = false;
  for (;;) {
    int status = 0;
    pid_t gone = 0;
    while (!reaped && (gone = ::waitpid(program, &status, WNOHANG)) < 0 && errno == EINTR) continue;
    // Reaped at once, and kept in the group until the desk is done with it: it keeps the group's
    // id from passing on to a stranger, where the program's zombie would have.
    if (gone == program || gone < 0) {
      reaped = true;
      tell_ended(ended, gone == program ? status : W_EXITCODE(127, 0));
    }
    if (::getppid() != desk) end_everything(program, mark);
    siginfo_t received{};
    ::sigtimedwait(&awaited, &received, &tick);
  }
}

}  // namespace reva::process
