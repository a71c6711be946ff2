#include "system/processes/launch.hpp"

#include <cerrno>
#include <csignal>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/error.hpp"
#include "system/processes/keeper.hpp"
#include "system/processes/minder.hpp"
#include "system/processes/minder_program.hpp"

namespace reva::process {
namespace {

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

#ifdef __linux__
/// How long a waiting spare has to take its plan and answer; one that is stopped, or too slow, is
/// replaced by a minder spawned for the start.
constexpr int spare_patience_ms = 1000;

/// The minder that waits for the next program, which only the keeper's thread touches.
std::optional<Spare> spare;

/// Spawns the next spare once the start that took the last is done, so that no start waits for it.
void replace_spare(const OwnEnvironment& own) {
  keeper::post([own] {
    int failure = 0;
    if (!spare) spare = spawn_spare(own, failure);
  });
}

/// Whether the spare has written its first word: one that hung up, as one killed after it took the
/// plan does, has said nothing.
bool answers_within(const Descriptor& report, int patience_ms) {
  pollfd ready{report.get(), POLLIN, 0};
  int got = 0;
  while ((got = ::poll(&ready, 1, patience_ms)) < 0 && errno == EINTR) continue;
  return got > 0 && (ready.revents & POLLIN) != 0;
}

/// A minder of the program's own, from the spare or spawned now.
StartEnds minded(const Launch& launch, const OwnEnvironment& own) {
  for (int tries = 0; tries < 2; ++tries) {
    auto minder = std::exchange(spare, std::nullopt);
    const bool waited = minder.has_value();
    if (!minder) {
      int failure = 0;
      minder = spawn_spare(own, failure);
      if (!minder) {
        own_program_failed(fmt::format("could not start the minder of a program ({})",
                                       failure != 0 ? OsError(failure).what() : "not built in"));
        throw OsError(failure != 0 ? failure : ENOEXEC);
      }
    }
    replace_spare(own);
    // A spare that has ended since it was spawned, or does not answer, is replaced.
    if (hand_over(*minder, launch) &&
        (!waited || answers_within(minder->ends.report, spare_patience_ms))) {
      return std::move(minder->ends);
    }
    reap(minder->ends.process);
  }
  throw OsError(EIO);
}

/// A program that outlives the desk is spawned in a group of its own, and runs at once, as
/// nothing of the desk's writes it down.
StartEnds spawned(const Launch& launch) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (launch.streams[stream] < 0) {
      posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", O_RDWR, 0);
    } else {
      posix_spawn_file_actions_adddup2(&actions, launch.streams[stream], stream);
    }
  }
  // Not every library marks its descriptors close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  if (launch.folder != nullptr) posix_spawn_file_actions_addchdir_np(&actions, launch.folder);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  in_own_group(attributes);
  pid_t pid = 0;
  const int failure =
      ::posix_spawn(&pid, launch.program, &actions, &attributes, launch.argv, launch.envp);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failure != 0) throw OsError(failure);
  return {pid, {}, {}, {}, {}};
}
#else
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

/// A fork of the desk, which runs the program itself: where there are no minders, nothing else
/// can wait in the program's group for the desk's word.
[[noreturn]] void become(const Launch& launch, int gate, int report, int limit) {
  restore_signals();
  ::setpgid(0, 0);
  connect(launch, report, fail);
  close_all_but({std::min(gate, report), std::max(gate, report)}, limit);
  if (launch.folder != nullptr && ::chdir(launch.folder) != 0) fail(report, errno);
  wait_for_gate(gate);
  run(launch, report);
}

StartEnds forked(const Launch& launch) {
  auto gate = private_pipe();
  auto report = private_pipe();
  const int limit = open_max();
  const pid_t pid = ::fork();
  if (pid < 0) throw OsError(errno);
  if (pid == 0) become(launch, gate.read.get(), report.write.get(), limit);
  return {pid, std::move(gate.write), std::move(report.read), {}, {}};
}
#endif

}  // namespace

Launched launch(const Launch& launch, const OwnEnvironment& own,
                const std::function<void(pid_t, pid_t)>& admit) {
  std::optional<StartEnds> started;
  try {
#ifdef __linux__
    started = launch.dies_with_desk ? minded(launch, own) : spawned(launch);
#else
    (void)own;
    started = forked(launch);
#endif
  } catch (const OsError& failure) {
    return {.failure = failure.code().value()};
  }
  auto& [pid, gate, report, ended, hold] = *started;
  Launched launched{.pid = pid};
  // Nothing waits for the word of one that was spawned.
  if (!gate) return launched;
#ifdef __linux__
  Begun begun;
  const auto got = read_whole(report.get(), begun);
  if (got != sizeof begun || begun.program <= 0) {
    reap(pid);
    return {.failure = got == sizeof begun && begun.failure != 0 ? begun.failure : EIO};
  }
  launched = {begun.program, 0, pid, std::move(ended), std::move(hold)};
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
