#include "system/launch.hpp"

#include <cerrno>
#include <csignal>
#include <optional>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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
#ifdef __linux__
  if (::pipe2(ends, O_CLOEXEC) != 0) throw OsError(errno);
#else
  if (::pipe(ends) != 0) throw OsError(errno);
  for (const int end : ends) ::fcntl(end, F_SETFD, FD_CLOEXEC);
#endif
  return {Descriptor{ends[0]}, Descriptor{ends[1]}};
}

/// A fork of the desk, which runs the program itself, or is its minder where it has one.
[[noreturn]] void become(const Launch& launch, const StartPipes& pipes, pid_t desk, int limit) {
#ifdef __linux__
  if (launch.dies_with_desk) begin_minded(launch, pipes, desk, limit);
#endif
  ::setpgid(0, 0);
  restore_signals();
  connect(launch, pipes.report, fail);
  close_all_but({std::min(pipes.gate, pipes.report), std::max(pipes.gate, pipes.report)}, limit);
  if (launch.folder != nullptr && ::chdir(launch.folder) != 0) fail(pipes.report, errno);
  wait_for_gate(pipes.gate);
  run(launch, pipes.report);
}

/// One that has not run its program is killed, as a minder would wait for ever.
void reap(pid_t pid) {
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) continue;
}

template <typename Value>
ssize_t read_whole(int from, Value& value) {
  ssize_t got = 0;
  while ((got = ::read(from, &value, sizeof value)) < 0 && errno == EINTR) continue;
  return got;
}

}  // namespace

Launched launch(const Launch& launch, const std::function<void(pid_t, pid_t)>& admit) {
  auto gate = private_pipe();
  auto report = private_pipe();
  // Only a minder uses these two.
  auto ended = private_pipe();
  auto hold = private_pipe();
  const StartPipes pipes{gate.read.get(), report.write.get(), ended.write.get(), hold.read.get()};
  const int limit = open_max();
  const pid_t desk = ::getpid();
  std::optional<pid_t> spawned;
#ifdef __linux__
  if (launch.dies_with_desk) {
    int failure = 0;
    spawned = spawn_minder(launch, pipes, failure);
    if (failure != 0) return {.failure = failure};
  }
#endif
  // Where the minder's program is missing, the minder is a fork of the desk.
  const pid_t pid = spawned ? *spawned : ::fork();
  if (pid < 0) return {.failure = errno};
  if (pid == 0) become(launch, pipes, desk, limit);
  gate.read.close();
  report.write.close();
  ended.write.close();
  hold.read.close();
  Launched launched{.pid = pid};
#ifdef __linux__
  if (launch.dies_with_desk) {
    Begun begun;
    const auto got = read_whole(report.read.get(), begun);
    if (got != sizeof begun || begun.program <= 0) {
      reap(pid);
      return {.failure = got == sizeof begun && begun.failure != 0 ? begun.failure : EIO};
    }
    launched = {begun.program, 0, pid, std::move(ended.read), std::move(hold.write)};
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
  launched.failure = read_whole(report.read.get(), failure) == sizeof failure ? failure : 0;
  return launched;
}

}  // namespace reva::process
