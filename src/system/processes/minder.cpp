#include "system/processes/minder.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#include <sys/signalfd.h>
#endif

#include "system/processes/ending.hpp"
#include "system/processes/marked.hpp"

namespace reva::process {
#ifdef __linux__
namespace {

/// Read into while looking for marks, and while passing output on.
char environment[1 << 20];
char passed[1 << 16];

/// What the program writes to a pipe of the desk's goes through the minder, which outlives the
/// desk's end by the grace.
struct Relay {
  /// What the program writes to, and where it goes; -1 once it has closed.
  int source = -1;
  int sink = -1;
};
constexpr int relayed_streams = 2;

struct Minded {
  pid_t program = 0;
  pid_t desk = 0;
  /// The environment entry that what the program starts carries, or null.
  const char* mark = nullptr;
  int ended = -1;
  /// -1 once the desk has let the program go.
  int hold = -1;
  /// Readable when a child has ended.
  int woken = -1;
  bool reaped = false;
  Relay relays[relayed_streams];
};

/// Tells the desk how the program ended, in one write that a pipe never splits.
void tell_ended(Minded& minded, const Ended& ended) {
  while (::write(minded.ended, &ended, sizeof ended) < 0 && errno == EINTR) continue;
  ::close(minded.ended);
  minded.ended = -1;
  minded.reaped = true;
}

/// Reaps the program and whatever of its own it left to the minder; gives whether any is left.
bool reap_children(Minded& minded) {
  std::optional<int> program;
  bool left = false;
  for (;;) {
    int status = 0;
    const pid_t gone = ::waitpid(-1, &status, WNOHANG);
    if (gone < 0 && errno == EINTR) continue;
    if (gone == minded.program) program = status;
    if (gone > 0) continue;
    left = gone == 0;
    // With no child at all, the program cannot be among them.
    if (!left && !minded.reaped && !program) program = W_EXITCODE(127, 0);
    break;
  }
  if (program) tell_ended(minded, {*program, left});
  return left;
}

/// What carries the child's own mark and left its group, and whatever the minder holds as the
/// subreaper of what the program left behind, however it regrouped and whatever it carries.
void add_held(Ending& ending, pid_t group, const char* mark) {
  if (mark != nullptr) {
    for_each_marked(mark, environment, [&](pid_t pid, std::string_view rest) {
      if (rest.empty() && ::getpgid(pid) != group) ending.add_process(pid);
    });
  }
  const pid_t self = ::getpid();
  for_each_process([&](pid_t pid, const Status& status) {
    if (status.parent == self && status.runs()) ending.add_process(pid);
  });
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

/// What woke the minder.
struct Woken {
  bool children = false;
  bool hold = false;
};

/// Waits up to `patience_ms` for a child's end, the desk's word or the program's output, and
/// passes on the output.
Woken wait_for_news(Minded& minded, int patience_ms) {
  pollfd ready[relayed_streams + 2];
  nfds_t count = 0;
  for (const int descriptor : {minded.woken, minded.hold}) {
    if (descriptor >= 0) ready[count++] = {descriptor, POLLIN, 0};
  }
  for (const auto& relay : minded.relays) {
    if (relay.source >= 0) ready[count++] = {relay.source, POLLIN, 0};
  }
  Woken woken;
  if (::poll(ready, count, patience_ms) <= 0) return woken;
  for (nfds_t at = 0; at < count; ++at) {
    if (ready[at].revents == 0) continue;
    if (ready[at].fd == minded.woken) {
      signalfd_siginfo received[8];
      while (::read(minded.woken, received, sizeof received) > 0) continue;
      woken.children = true;
    } else if (ready[at].fd == minded.hold) {
      woken.hold = true;
    } else {
      for (auto& relay : minded.relays) {
        if (relay.source == ready[at].fd) pass_on(relay);
      }
    }
  }
  return woken;
}

/// The desk has died, or is done with the program: its group, what left it with the child's mark
/// and whatever the minder adopted are ended by the one rule, and the minder ends once none of it
/// is left.
[[noreturn]] void end_everything(Minded& minded) {
  // The desk has nothing more to say, and a closed end would end each pause at once.
  if (minded.hold >= 0) ::close(minded.hold);
  minded.hold = -1;
  // A program that ended and left nothing behind is the common end, and needs nothing more.
  if (!reap_children(minded)) ::_exit(0);
  const pid_t group = minded.program;
  Ending ending;
  ending.add_group(group);
  add_held(ending, group, minded.mark);
  // Asked while the minder is still in the group, so that its id cannot have passed on.
  ending.ask();
  // Then out of it, so that neither the count of who is left nor the firm end includes it.
  ::setpgid(0, 0);
  // What they started and left behind comes to the minder, so with no child left it is all.
  ending.finish([&](int ms) { wait_for_news(minded, ms); }, [&] { return !reap_children(minded); },
                [&](Ending& late) { add_held(late, group, minded.mark); });
  ::_exit(0);
}

[[noreturn]] void mind(Minded& minded) {
  bool released = false;
  for (;;) {
    reap_children(minded);
    if (minded.reaped && released) ::_exit(0);
    if (::getppid() != minded.desk) end_everything(minded);
    // Each check of the desk also follows a pause, should its end ever close nothing.
    const auto woken = wait_for_news(minded, 1000);
    if (!woken.hold) continue;
    char word = 0;
    const auto got = ::read(minded.hold, &word, 1);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // The desk has closed its end, by choice or by dying.
    if (got <= 0) end_everything(minded);
    // The desk lets the program go: the minder then ends with it, as nothing will end it.
    released = true;
    ::close(minded.hold);
    minded.hold = -1;
  }
}

void tell_begun(int report, const Begun& begun) {
  while (::write(report, &begun, sizeof begun) < 0 && errno == EINTR) continue;
}

[[noreturn]] void fail_to_begin(int report, int number) {
  tell_begun(report, {0, number});
  ::_exit(127);
}

/// What the program's process needs of the minder's, which it shares until it runs.
struct ProgramStart {
  const Launch* launch = nullptr;
  const StartPipes* pipes = nullptr;
  pid_t minder = 0;
  int written[relayed_streams] = {-1, -1};
  /// The minder's ends of the same pipes.
  int read[relayed_streams] = {-1, -1};
};

/// Where the program's process runs until its program does.
alignas(16) char program_stack[64 * 1024];

/// The program leads a group of its own, as it would alone, tells the desk its id, and runs once
/// the desk has written it down. It touches only its own stack, as the minder's memory is shared.
int start_program(void* argument) {
  const auto& start = *static_cast<const ProgramStart*>(argument);
  for (int at = 0; at < relayed_streams; ++at) {
    if (start.written[at] < 0) continue;
    ::dup2(start.written[at], STDOUT_FILENO + at);
    // The program holds a reader of its own output too, which it inherits: should its minder be
    // killed with the desk, what it writes as it cleans up still finds room, not a broken pipe.
    ::fcntl(start.read[at], F_DUPFD, STDERR_FILENO + 1);
  }
  const auto& pipes = *start.pipes;
  if (::setpgid(0, 0) != 0) fail_to_begin(pipes.report, errno);
  // Asked politely, as the watcher would ask it, since some programs clean up only then.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != start.minder) ::_exit(127);
  ::close(pipes.ended);
  ::close(pipes.hold);
  tell_begun(pipes.report, {::getpid(), 0});
  wait_for_gate(pipes.gate);
  run(*start.launch, pipes.report);
}

}  // namespace

void begin_minded(const Launch& launch, const StartPipes& pipes, pid_t desk, int limit) {
  // Its memory holds the program's environment, secrets and all: no one reads it, and it leaves no
  // core behind.
  ::prctl(PR_SET_DUMPABLE, 0);
  ::prctl(PR_SET_NAME, minder_name);
  // Every signal is held, and has its standard action, as the program will start with it.
  sigset_t all;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, nullptr);
  // A desk that died before this started closed the hold all the same; this is only sooner.
  if (::getppid() != desk) ::_exit(127);
  // Whatever the program leaves behind comes to the minder, which then knows when none of it is
  // left without looking through every process.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  connect(launch, pipes.report, fail_to_begin);
  int kept[] = {pipes.gate, pipes.report, pipes.ended, pipes.hold};
  std::sort(std::begin(kept), std::end(kept));
  close_all_but({kept[0], kept[1], kept[2], kept[3]}, limit);
  if (launch.folder != nullptr && ::chdir(launch.folder) != 0) fail_to_begin(pipes.report, errno);
  Minded minded{.desk = desk, .mark = launch.child_mark, .ended = pipes.ended, .hold = pipes.hold};
  int written[relayed_streams] = {-1, -1};
  for (int at = 0; at < relayed_streams; ++at) {
    const int stream = STDOUT_FILENO + at;
    struct stat seen {};
    if (::fstat(stream, &seen) != 0 || !(S_ISFIFO(seen.st_mode) || S_ISSOCK(seen.st_mode)))
      continue;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) fail_to_begin(pipes.report, errno);
    minded.relays[at] = {ends[0], ::fcntl(stream, F_DUPFD_CLOEXEC, 0)};
    written[at] = ends[1];
  }
  sigset_t children;
  sigemptyset(&children);
  sigaddset(&children, SIGCHLD);
  minded.woken = ::signalfd(-1, &children, SFD_NONBLOCK | SFD_CLOEXEC);
  ProgramStart start{&launch,
                     &pipes,
                     ::getpid(),
                     {written[0], written[1]},
                     {minded.relays[0].source, minded.relays[1].source}};
  // The program shares the minder's memory until it runs, so that starting it copies nothing; the
  // minder waits meanwhile, and goes on once the program runs or has failed to.
  const pid_t program = ::clone(start_program, program_stack + sizeof program_stack,
                                CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
  if (program < 0) fail_to_begin(pipes.report, errno);
  minded.program = program;
  // The minder joins the program's group, so that the signals that the desk sends the group reach
  // the minder too, which takes them without dying of them.
  if (::setpgid(0, program) != 0) {
    ::kill(program, SIGKILL);
    ::_exit(127);
  }
  // Only the program's copies of the streams and the gate stay open, and the relays, so that the
  // desk's ends see them close just when the program's do.
  for (const int kept : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO, pipes.gate}) ::close(kept);
  for (const int end : written) ::close(end);
  ::close(pipes.report);
  complete_child_mark(launch, program);
  mind(minded);
}
#endif

}  // namespace reva::process
