/*
 * Spawns programs that are to live apart from the desk, and lets a caller wait a limited time for
 * one to end. `start` filters the environment, sets up the spawn and returns the child's id;
 * `wait_for` polls that id until the child ends, time runs out or a stop is asked. An id given up
 * on goes into `unwaited`, which the next `start` sweeps, so that ended children do not pile up as
 * zombies.
 */
#include "system/processes/handover.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/error.hpp"
#include "base/guarded.hpp"
#include "base/scope_exit.hpp"
#include "system/processes/child.hpp"
#include "system/processes/marked.hpp"

extern char** environ;

namespace reva::process::handover {
namespace {

using namespace std::chrono_literals;

/// Those no longer waited for, reaped as soon as they are seen to have ended.
Guarded<std::vector<pid_t>> unwaited;

void reap_ended() {
  // `waitpid` gives 0 while the child runs, which keeps it listed; its id once reaped, or -1 where
  // there is nothing to wait for, drops it.
  std::erase_if(*unwaited.lock(), [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

Error spawn_failure(int number) {
  const std::string message = OsError(number).what();
  return {number == ENOENT ? Error::Kind::NotFound : Error::Kind::Io, message};
}

// The `=` must follow at once: for the variable `AB`, `AB=1` matches and `ABC=1` does not.
bool sets(std::string_view entry, std::string_view variable) {
  return entry.starts_with(variable) && entry.substr(variable.size()).starts_with('=');
}

/// The desk's environment without the marks, the desk's and any a child of a desk carries, so
/// that nothing of this desk's or another's counts it as its own.
std::vector<char*> unmarked_environment() {
  // These point into `environ` itself, so the environment must not change before the spawn has
  // read them.
  std::vector<char*> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text{*entry};
    if (!sets(text, mark_variable) && !sets(text, child_mark_variable)) entries.push_back(*entry);
  }
  entries.push_back(nullptr);
  return entries;
}

void check(int result) {
  if (result != 0) throw spawn_failure(result);
}

/// A fresh session, default signals and nothing of the desk's open but the null device.
void prepare(posix_spawnattr_t& attributes, posix_spawn_file_actions_t& actions) {
  sigset_t signals;
  sigemptyset(&signals);
  check(posix_spawnattr_setsigmask(&attributes, &signals));
  // An ignored signal stays ignored across an exec, so each is put back to its default, save the
  // two whose action cannot be changed.
  sigfillset(&signals);
  sigdelset(&signals, SIGKILL);
  sigdelset(&signals, SIGSTOP);
  check(posix_spawnattr_setsigdefault(&attributes, &signals));
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID;
#ifdef POSIX_SPAWN_CLOEXEC_DEFAULT
  flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif
  check(posix_spawnattr_setflags(&attributes, flags));
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    check(posix_spawn_file_actions_addopen(&actions, stream, "/dev/null",
                                           stream == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0));
  }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
  check(posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1));
#endif
}

}  // namespace

pid_t start(const std::string& program, const std::vector<std::string>& args) {
  reap_ended();
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) {
    // A C string ends at its first nul, so the program would get a shortened argument.
    if (word.contains('\0')) throw Error(Error::Kind::Io, "nul byte found in provided data");
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  const auto environment = unmarked_environment();

  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  check(posix_spawnattr_init(&attributes));
  const ScopeExit drop_attributes{[&] { posix_spawnattr_destroy(&attributes); }};
  check(posix_spawn_file_actions_init(&actions));
  const ScopeExit drop_actions{[&] { posix_spawn_file_actions_destroy(&actions); }};
  prepare(attributes, actions);
  pid_t pid = 0;
  check(::posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(),
                       environment.data()));
  return pid;
}

std::optional<int> wait_for(pid_t pid, std::chrono::milliseconds patience, std::stop_token stop) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // Pauses run 1, 2, 4, 8, 16, 32, then 50 ms, so a quick end is seen early. The child is looked
  // at before the deadline is, so even a patience of 0 looks once.
  for (auto pause = 1ms;; pause = std::min(pause * 2, 50ms)) {
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (ended < 0 && errno != EINTR) throw spawn_failure(errno);
    if (stop.stop_requested() || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(pause);
  }
  unwaited.lock()->push_back(pid);
  return std::nullopt;
}

}  // namespace reva::process::handover
