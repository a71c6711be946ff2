#include "system/processes/launch.hpp"

#include <cerrno>
#include <csignal>
#include <optional>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/error.hpp"
#include "system/processes/keeper.hpp"
#include "system/processes/minder.hpp"
#include "system/processes/minder_program.hpp"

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
  restore_signals();
#ifdef __linux__
  if (launch.dies_with_desk) begin_minded(launch, pipes, desk, limit);
#endif
  ::setpgid(0, 0);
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

StartEnds forked(const Launch& launch) {
  auto gate = private_pipe();
  auto report = private_pipe();
  // Only a minder uses these two.
  auto ended = private_pipe();
  auto hold = private_pipe();
  const StartPipes pipes{gate.read.get(), report.write.get(), ended.write.get(), hold.read.get()};
  const int limit = open_max();
  const pid_t desk = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) throw OsError(errno);
  if (pid == 0) become(launch, pipes, desk, limit);
  return {pid, std::move(gate.write), std::move(report.read), std::move(ended.read),
          std::move(hold.write)};
}

#ifdef __linux__
/// The minder that waits for the next program, which only the keeper's thread touches.
std::optional<Spare> spare;

/// Spawns the next spare once the start that took the last is done, so that no start waits for it.
void replace_spare(const OwnEnvironment& own) {
  keeper::post([own] {
    int failure = 0;
    if (!spare) spare = spawn_spare(own, failure);
  });
}

/// A minder of the program's own, from the spare or spawned now; nothing where its program is
/// missing.
std::optional<StartEnds> minded(const Launch& launch, const OwnEnvironment& own) {
  for (int tries = 0; tries < 2; ++tries) {
    auto minder = std::exchange(spare, std::nullopt);
    if (!minder) {
      int failure = 0;
      minder = spawn_spare(own, failure);
      if (failure != 0) throw OsError(failure);
      if (!minder) return std::nullopt;
    }
    replace_spare(own);
    if (hand_over(*minder, launch)) return std::move(minder->ends);
    // A spare that has ended since it was spawned is replaced.
    reap(minder->ends.process);
  }
  throw OsError(EIO);
}
#endif

}  // namespace

Launched launch(const Launch& launch, const OwnEnvironment& own,
                const std::function<void(pid_t, pid_t)>& admit) {
  std::optional<StartEnds> started;
  try {
#ifdef __linux__
    if (launch.dies_with_desk) started = minded(launch, own);
#endif
    // Where the minder's program is missing, the minder is a fork of the desk.
    if (!started) started = forked(launch);
  } catch (const OsError& failure) {
    return {.failure = failure.code().value()};
  }
  auto& [pid, gate, report, ended, hold] = *started;
  Launched launched{.pid = pid};
#ifdef __linux__
  if (launch.dies_with_desk) {
    Begun begun;
    const auto got = read_whole(report.get(), begun);
    if (got != sizeof begun || begun.program <= 0) {
      reap(pid);
      return {.failure = got == sizeof begun && begun.failure != 0 ? begun.failure : EIO};
    }
    launched = {begun.program, 0, pid, std::move(ended), std::move(hold)};
  }
#endif
  try {
    admit(launched.pid, launched.minder);
  } catch (...) {
    gate.close();
    reap(pid);
    throw;
  }
  const char admitted = 1;
  while (::write(gate.get(), &admitted, 1) < 0 && errno == EINTR) continue;
  gate.close();
  // The report's end closes when the program runs; before that, only a failure is written to it.
  int failure = 0;
  launched.failure = read_whole(report.get(), failure) == sizeof failure ? failure : 0;
  return launched;
}

}  // namespace reva::process
