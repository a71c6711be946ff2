/*
 * Starts programs with `posix_spawn`, each leading a process group of its own, and waits for them,
 * ends them or lets them go. The constructor settles environment, path and arguments before it
 * takes the lock it shares with `Pipe`, then spawns and records the group. While `pid_` is not
 * zero the object owns the child, and its destructor ends the group and reaps the child. `release`
 * hands that duty to the `detached` list, which is cleared of ended children at each later release
 * or `is_running` call.
 */
#include "system/child.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#ifdef __linux__
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "base/error.hpp"
#include "base/guarded.hpp"
#include "base/lists.hpp"
#include "base/scope_exit.hpp"
#include "base/text.hpp"
#include "system/group_records.hpp"
#include "system/programs.hpp"

extern char** environ;

namespace reva::process {
namespace {

using namespace std::chrono_literals;
using Environment = std::map<std::string, std::string>;

/// POSIX makes a pipe and marks it close-on-exec in two steps; no child may start between them.
std::mutex descriptors_mutex;

// Released programs are still children of this process and would stay zombies if nothing waited
// for them.
Guarded<std::vector<pid_t>> detached;

Error os_failure(int number) {
  const std::string message = OsError(number).what();
  if (number == ENOENT) return {Error::Kind::NotFound, message};
  if (number == E2BIG) return {Error::Kind::ArgumentsTooLong, message};
  return {Error::Kind::Io, message};
}

// `waitpid` gives 0 for a child that still runs, which stays listed. One just reaped is dropped,
// and so is one that can no longer be waited for.
void reap_detached() {
  std::erase_if(*detached.lock(), [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

Environment environment_of(const Command& command) {
  Environment variables;
  for (char** entry = environ; command.inherit_environment && *entry != nullptr; ++entry) {
    if (const auto pair = text::split_once(*entry, "=")) variables.emplace(*pair);
  }
  // With `A=1` and `B=2` inherited, a command that names `A` without a value and `B` as `3` leaves
  // only `B=3`. The erase is needed because `emplace` keeps a value that is already there.
  for (const auto& [name, value] : command.environment) {
    variables.erase(name);
    if (value) variables.emplace(name, *value);
  }
  return variables;
}

// The search follows the child's own `PATH`, which the command may have changed, and a name
// without a match fails as `NotFound` before anything is spawned.
std::string locate(const std::string& program, const Environment& environment) {
  if (program.contains('/')) return program;
  const auto path = environment.find("PATH");
  const std::string folders = path == environment.end() ? "/usr/bin:/bin" : path->second;
  for (const auto folder : text::split(folders, ":")) {
    if (const auto candidate = fs::path{folder} / program; executable(candidate)) return candidate;
  }
  throw os_failure(ENOENT);
}

/// The null-terminated array that `exec` wants, pointing into `texts`.
std::vector<char*> c_array(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) {
    // The child would see such a text end at the inner nul, silently shortened.
    if (text.contains('\0')) throw Error(Error::Kind::Io, "nul byte found in provided data");
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

void connect(posix_spawn_file_actions_t& actions, int source, int stream) {
  // A negative source means no stream was given. `/dev/null` is opened for both directions, as it
  // may stand in for input or output.
  if (source < 0) {
    posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", O_RDWR, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, source, stream);
  }
}

/// A group of its own, and none of the desk's ignored or blocked signals.
void isolate(posix_spawnattr_t& attributes) {
  sigset_t signals;
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  // Zero makes the child's own id the group's id, so `-pid_` later addresses the whole group.
  posix_spawnattr_setpgroup(&attributes, 0);
  // An attribute set above has no effect without its flag here.
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

}  // namespace

Pipe::Pipe() {
  // A reader that has gone must give its writer an error, not end the desk.
  std::signal(SIGPIPE, SIG_IGN);
  std::lock_guard lock{descriptors_mutex};
  int ends[2];
  if (::pipe(ends) != 0) throw os_failure(errno);
  for (const int end : ends) ::fcntl(end, F_SETFD, FD_CLOEXEC);
  read = Descriptor{ends[0]};
  write = Descriptor{ends[1]};
}

Child::Child(const Command& command, Streams streams) {
  const auto environment = environment_of(command);
  const auto program = locate(command.program, environment);
  // The child's first argument is the name as the command gave it, while the located path decides
  // what runs.
  std::vector<std::string> words{command.program};
  lists::append(words, command.args);
  auto assignments = lists::map(
      environment, [](const auto& variable) { return variable.first + '=' + variable.second; });
  const auto argv = c_array(words);
  const auto envp = c_array(assignments);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  const ScopeExit clean_up{[&] {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }};
  isolate(attributes);
  connect(actions, streams.input, STDIN_FILENO);
  connect(actions, streams.output, STDOUT_FILENO);
  connect(actions, streams.errors, STDERR_FILENO);
#ifdef __GLIBC__
  // Not every library marks its sockets close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
  if (command.folder) posix_spawn_file_actions_addchdir_np(&actions, command.folder->c_str());

  std::lock_guard lock{descriptors_mutex};
  // The error number is the return value here, not `errno`.
  if (const int failure =
          posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), envp.data())) {
    throw os_failure(failure);
  }
  record_group(pid_);
}

Child::~Child() {
  if (pid_ == 0) return;
  // The unreaped child keeps its id taken, so the signals cannot reach a stranger's group.
  try {
    if (!wait_for(0ms)) {
      signal_group(SIGTERM);
      wait_for(ending_grace);
    }
  } catch (const Error&) {
    // It can no longer be waited for; it is killed all the same.
  }
  // Sent even when the child ended by itself, since programs it started may live on in its group.
  signal_group(SIGKILL);
  ::kill(pid_, SIGKILL);
  // Forgotten before the reaping, after which the system may give the id to another process.
  forget_group(pid_);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) continue;
}

void Child::signal_group(int signal) const {
  // `kill` with 0 would signal the desk's own group, and with -1 every process it may signal.
  if (pid_ > 1) ::kill(-pid_, signal);
}

// Gives the exit code, -1 for a child that a signal ended, or nothing if it still runs when
// patience is over. `WNOWAIT` leaves the child unreaped, so this can be asked again and the id
// stays taken.
std::optional<int> Child::wait_for(std::chrono::milliseconds patience) const {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  const auto ended_status = [this]() -> std::optional<int> {
    siginfo_t ended{};
    if (::waitid(P_PID, pid_, &ended, WEXITED | WNOHANG | WNOWAIT) != 0 && errno != EINTR) {
      throw os_failure(errno);
    }
    // Still zero when the child runs on or the call was interrupted.
    if (ended.si_pid == 0) return std::nullopt;
    return ended.si_code == CLD_EXITED ? ended.si_status : -1;
  };
#ifdef __linux__
  // A descriptor of the child wakes the wait the moment it ends, where pauses would add to each.
  if (const Descriptor child{static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0))}) {
    for (;;) {
      if (const auto status = ended_status()) return status;
      // Rounded up, so that 0.4 ms left waits 1 ms rather than counting as over.
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) return std::nullopt;
      pollfd watched{child.get(), POLLIN, 0};
      if (::poll(&watched, 1,
                 static_cast<int>(std::min<std::chrono::milliseconds>(left, 1h).count())) < 0 &&
          errno != EINTR) {
        throw os_failure(errno);
      }
    }
  }
#endif
  // Used where no descriptor of the child could be had. The pauses double from 0.1 ms to 12.8 ms
  // and then stay at 20 ms. The status is asked before the deadline, so zero patience still asks
  // once.
  for (auto pause = 100us;; pause = std::min<std::chrono::microseconds>(pause * 2, 20ms)) {
    if (const auto status = ended_status()) return status;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(pause);
  }
}

// With its group forgotten and `pid_` set to 0, the destructor leaves the child running.
pid_t Child::release() {
  forget_group(pid_);
  reap_detached();
  detached.lock()->push_back(pid_);
  return std::exchange(pid_, 0);
}

pid_t start_detached(const Command& command, const std::optional<fs::path>& log) {
  Descriptor output;
  if (log) {
    output = Descriptor{
        ::open(log->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, files::ordinary)};
    if (!output) throw Error(Error::Kind::Io, OsError(errno).what());
  }
  return Child{command, {.output = output.get(), .errors = output.get()}}.release();
}

bool is_running(pid_t pid) {
  reap_detached();
  // Signal 0 only tests for existence, and `EPERM` means the process is there but may not be
  // signalled. A zombie would pass too, hence the reaping first.
  return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

}  // namespace reva::process
