#include "system/processes/ending.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/lists.hpp"

namespace reva::process {
namespace {

/// How a run in a namespace of its own ended.
enum Outcome : int { Passed = 0, Failed = 1, NoNamespace = 77 };

[[noreturn]] void fail(const char* why) {
  std::fprintf(stderr, "%s\n", why);
  ::_exit(Failed);
}

/// Runs `body` as the first process of a process namespace of its own, with its own view of the
/// processes, where the next process's id can be chosen: so that a freed id is surely taken again.
template <typename Body>
Outcome in_own_namespace(Body body) {
  const pid_t outer = ::fork();
  if (outer == 0) {
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      ::_exit(NoNamespace);
    }
    const pid_t first = ::fork();
    if (first == 0) {
      if (::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
        ::_exit(NoNamespace);
      }
      body();
      ::_exit(Passed);
    }
    int status = 0;
    while (::waitpid(first, &status, 0) < 0 && errno == EINTR) continue;
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : Failed);
  }
  int status = 0;
  while (::waitpid(outer, &status, 0) < 0 && errno == EINTR) continue;
  return static_cast<Outcome>(WIFEXITED(status) ? WEXITSTATUS(status) : Failed);
}

/// A process that waits to be signalled, leading a group of its own; one that is `deaf` ignores
/// SIGTERM. It has set itself up once this returns.
pid_t start_waiting(bool deaf) {
  int ready[2];
  if (::pipe(ready) != 0) fail("no pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    if (deaf) ::signal(SIGTERM, SIG_IGN);
    ::close(ready[0]);
    ::close(ready[1]);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char nothing = 0;
  while (::read(ready[0], &nothing, 1) < 0 && errno == EINTR) continue;
  ::close(ready[0]);
  return pid;
}

/// Starts a process of someone else's on the id `pid`, which has been freed.
pid_t start_on(pid_t pid) {
  const int next = ::open("/proc/sys/kernel/ns_last_pid", O_WRONLY | O_CLOEXEC);
  const auto before = std::to_string(pid - 1);
  if (next < 0 || ::write(next, before.data(), before.size()) < 0) fail("the next id is not ours");
  ::close(next);
  const pid_t started = start_waiting(false);
  if (started != pid) fail("the freed id went to another");
  return started;
}

TEST(Ending, WhatTookTheIdOfAProcessOrGroupThatEndedIsNeverSignalled) {
  const auto outcome = in_own_namespace([] {
    // A tutor's program and a helper that left its group end when asked; another helper does
    // not, so that what is left is killed once the grace is over.
    const pid_t program = start_waiting(false);
    const pid_t helper = start_waiting(false);
    const pid_t deaf = start_waiting(true);
    Ending ending;
    ending.add_group(program);
    ending.add_process(helper);
    ending.add_process(deaf);
    std::vector<pid_t> reaped;
    std::vector<pid_t> strangers;
    ending.end([&](int ms) {
      pause_for(ms);
      for (const pid_t pid : {program, helper, deaf}) {
        if (!lists::contains(reaped, pid) && ::waitpid(pid, nullptr, WNOHANG) == pid) {
          reaped.push_back(pid);
        }
      }
      // Meanwhile, the learner's own programs start on the ids that were freed: one of them leads
      // a group with the program's id.
      if (strangers.empty() && lists::contains(reaped, program) &&
          lists::contains(reaped, helper)) {
        strangers = {start_on(program), start_on(helper)};
      }
    });
    if (strangers.empty()) fail("the asked did not end within the grace");
    if (::waitpid(deaf, nullptr, WNOHANG) != deaf && !lists::contains(reaped, deaf))
      fail("what would not end was not killed");
    for (const pid_t stranger : strangers) {
      if (::waitpid(stranger, nullptr, WNOHANG) != 0) fail("a process on a freed id was killed");
    }
  });
  if (outcome == NoNamespace) GTEST_SKIP() << "no process namespace can be made here";
  EXPECT_EQ(outcome, Passed);
}

}  // namespace
}  // namespace reva::process
