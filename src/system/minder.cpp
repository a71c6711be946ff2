#include "system/minder.hpp"

#include <cerrno>
#include <csignal>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/signalfd.h>
#endif

#include "system/child.hpp"
#include "system/marked.hpp"

namespace reva::process {
namespace {

constexpr int pause_ms = 50;
constexpr std::size_t max_strays = 4096;

/// The minder's own memory after the fork: the desk's copy of it is never touched.
char environment[1 << 20];
char passed[1 << 16];
pid_t strays[max_strays];
std::size_t stray_count = 0;

bool has_ended(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

/// What carries the child's own mark and left its group; the group's signal reaches the rest.
void find_strays(pid_t group, const char* mark) {
  stray_count = 0;
  if (mark == nullptr) return;
  for_each_marked(mark, environment, [group](pid_t pid, std::string_view rest) {
    if (rest.empty() && ::getpgid(pid) != group && stray_count < max_strays) {
      strays[stray_count++] = pid;
    }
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

/// Passes what the program writes on to the desk. Once the desk is gone, it is read and dropped,
/// so that a program that writes while it cleans up is not ended by its broken pipe.
void pass_on(Relay& relay) {
  const auto got = ::read(relay.source, passed, sizeof passed);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (got <= 0) {
    ::close(relay.source);
    if (relay.sink >= 0) ::close(relay.sink);
    relay = {};
    return;
  }
  // The minder holds every signal, so a reader that has gone gives an error here, not an end.
  for (ssize_t sent = 0; relay.sink >= 0 && sent < got;) {
    const auto wrote = ::write(relay.sink, passed + sent, static_cast<std::size_t>(got - sent));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      ::close(relay.sink);
      relay.sink = -1;
    } else {
      sent += wrote;
    }
  }
}

/// Waits up to `patience_ms` for the program's output or, where `woken` is one, a signal, and
/// passes on what came.
void relay_for(Relays& relays, int woken, int patience_ms) {
  pollfd ready[relayed_streams + 1];
  int count = 0;
  if (woken >= 0) ready[count++] = {woken, POLLIN, 0};
  for (const auto& relay : relays) {
    if (relay.source >= 0) ready[count++] = {relay.source, POLLIN, 0};
  }
  if (count == 0) {
    ::poll(nullptr, 0, patience_ms);
    return;
  }
  if (::poll(ready, static_cast<nfds_t>(count), patience_ms) <= 0) return;
  for (auto& relay : relays) {
    for (int at = 0; at < count; ++at) {
      if (relay.source >= 0 && ready[at].fd == relay.source && ready[at].revents != 0) {
        pass_on(relay);
      }
    }
  }
}

/// The desk has died: its group and every process that carries the child's mark, however it
/// regrouped, are given the grace that the desk would have given them, and then killed.
[[noreturn]] void end_everything(pid_t program, const char* mark, Relays& relays) {
  // Out of the group first, so that neither the firm end nor the count of who is left includes it.
  ::setpgid(0, 0);
  find_strays(program, mark);
  signal_all(program, SIGTERM);
  const auto deadline = ending_grace.count() / pause_ms;
  for (long pause = 0; pause < deadline; ++pause) {
    // The program's own end leaves it waiting to be reaped here, which would keep its group.
    ::waitpid(program, nullptr, WNOHANG);
    if (has_ended(-program) && !strays_left()) break;
    relay_for(relays, -1, pause_ms);
  }
  // Whatever they started during the grace carries the mark too.
  find_strays(program, mark);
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

void mind(pid_t program, pid_t desk, const char* mark, int ended, Relays& relays) {
  sigset_t awaited;
  sigemptyset(&awaited);
  sigaddset(&awaited, SIGCHLD);
  sigaddset(&awaited, SIGTERM);
  // The desk lets the program go: the minder then ends with it, as nothing will kill it.
  sigaddset(&awaited, SIGUSR1);
  bool released = false;
  int woken = -1;
#ifdef __linux__
  woken = ::signalfd(-1, &awaited, SFD_NONBLOCK | SFD_CLOEXEC);
#endif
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
    if (reaped && released) ::_exit(0);
    if (::getppid() != desk) end_everything(program, mark, relays);
    // Each check of the desk also follows a pause, should its death ever send no signal.
    relay_for(relays, woken, 1000);
    signalfd_siginfo received[8];
    for (ssize_t got = 0; woken >= 0 && (got = ::read(woken, received, sizeof received)) > 0;) {
      for (std::size_t at = 0; at < static_cast<std::size_t>(got) / sizeof received[0]; ++at) {
        if (received[at].ssi_signo == SIGUSR1) released = true;
      }
    }
  }
}

}  // namespace reva::process
