#include "system/processes/child.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/syscall.h>
#endif

#include "base/credentials.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/guarded.hpp"
#include "base/lists.hpp"
#include "base/scope_exit.hpp"
#include "base/text.hpp"
#include "system/processes/ending.hpp"
#include "system/processes/group_records.hpp"
#include "system/processes/keeper.hpp"
#include "system/processes/launch.hpp"
#include "system/processes/marked.hpp"
#include "system/processes/minder.hpp"
#include "system/processes/programs.hpp"

extern char** environ;

namespace reva::process {
namespace {

using namespace std::chrono_literals;
using Environment = std::map<std::string, std::string>;

/// Enough for any process id.
constexpr std::size_t group_digits = 10;

/// Where a pipe is made and marked close-on-exec in two steps, no child may start between them. A
/// library that starts programs of its own still might, which each child's start closes again.
std::mutex descriptors_mutex;

Guarded<std::vector<pid_t>> detached;

Error os_failure(int number) {
  const std::string message = OsError(number).what();
  if (number == ENOENT) return {Error::Kind::NotFound, message};
  if (number == E2BIG) return {Error::Kind::ArgumentsTooLong, message};
  return {Error::Kind::Io, message};
}

/// Reaps `pid` once it has ended, on the keeper's thread, so that nobody waits for it.
void reap_once_ended(pid_t pid) {
#ifdef __linux__
  const auto ended =
      std::make_shared<Descriptor>(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (*ended) {
    keeper::watch(ended->get(), [pid, ended] {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) continue;
    });
    return;
  }
#endif
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) continue;
}

void reap_detached() {
  std::erase_if(*detached.lock(), [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

Environment environment_of(const Command& command) {
  Environment variables;
  for (char** entry = environ; command.inherit_environment && *entry != nullptr; ++entry) {
    if (const auto pair = text::split_once(*entry, "=")) variables.emplace(*pair);
  }
  for (const auto& [name, value] : command.environment) {
    variables.erase(name);
    if (value) variables.emplace(name, *value);
  }
  return variables;
}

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
    if (text.contains('\0')) throw Error(Error::Kind::Io, "nul byte found in provided data");
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

Pipe::Pipe() {
  // A reader that has gone must give its writer an error, not end the desk.
  std::signal(SIGPIPE, SIG_IGN);
  int ends[2];
#ifdef __linux__
  if (::pipe2(ends, O_CLOEXEC) != 0) throw os_failure(errno);
#else
  std::lock_guard lock{descriptors_mutex};
  if (::pipe(ends) != 0) throw os_failure(errno);
  for (const int end : ends) ::fcntl(end, F_SETFD, FD_CLOEXEC);
#endif
  read = Descriptor{ends[0]};
  write = Descriptor{ends[1]};
}

Child::Child(const Command& command, Streams streams) : Child(command, streams, false) {}

Child::Child(const Command& command, Streams streams, bool outlives_desk) {
  auto environment = environment_of(command);
  // Whatever the program is handed, it may say again: its keys and logins are known from here on.
  for (const auto& [name, value] : environment) remember_handed_variable(name, value);
  remember_handed_arguments(command.args, command.text_argument);
  environment.erase(std::string{mark_variable});
  environment.erase(std::string{child_mark_variable});
  const auto mark = outlives_desk ? std::nullopt : desk_mark();
  if (mark) environment.emplace(*text::split_once(*mark, "="));
  // Room for the group's id, which the new process writes in once it has one.
  const std::string child_mark = child_mark_start() + std::string(group_digits, '0');
  if (!outlives_desk) environment.emplace(*text::split_once(child_mark, "="));
  const auto program = locate(command.program, environment);
  std::vector<std::string> words{command.program};
  lists::append(words, command.args);
  auto assignments = lists::map(
      environment, [](const auto& variable) { return variable.first + '=' + variable.second; });
  const auto argv = c_array(words);
  const auto envp = c_array(assignments);
  const auto marked_child = std::ranges::find(assignments, child_mark);
  const Launch plan{
      .program = program.c_str(),
      .argv = argv.data(),
      .envp = envp.data(),
      .folder = command.folder ? command.folder->c_str() : nullptr,
      .streams = {streams.input, streams.output, streams.errors},
      .dies_with_desk = !outlives_desk,
      .child_mark = marked_child == assignments.end() ? nullptr : marked_child->data(),
      .group_digits = group_digits,
  };
  const OwnEnvironment own;
  Launched started;
  keeper::run([&] {
    std::lock_guard lock{descriptors_mutex};
    // Written down and watched before it runs, so that no kill of the desk can leave it unknown.
    started = launch(plan, own, [&](pid_t pid, pid_t minder) {
      if (!outlives_desk) record_group(pid, minder);
    });
  });
  const pid_t waited = started.minder > 0 ? started.minder : started.pid;
  if (started.failure != 0) {
    if (started.pid > 0) {
      forget_group(started.pid);
      // Its minder need not wait for the desk's word.
      if (started.minder > 0) ::kill(started.minder, SIGKILL);
      while (::waitpid(waited, nullptr, 0) < 0 && errno == EINTR) continue;
    }
    throw os_failure(started.failure);
  }
  pid_ = started.pid;
  waited_ = waited;
  told_ = std::move(started.ended);
  hold_ = std::move(started.hold);
  if (!outlives_desk) child_mark_ = child_mark_start() + std::to_string(pid_);
}

Child::~Child() { end(pause_for); }

void Child::end(const std::function<void(int)>& meanwhile) {
  if (pid_ == 0) return;
  // What it tells of its end is kept, before and after its minder goes.
  const auto note_status = [this] {
    try {
      ended_status();
    } catch (const Error&) {
    }
  };
  note_status();
  if (!hold_) {
    end_here(meanwhile);
  } else if (nothing_left()) {
    // Its minder ends the moment it is let go, and is reaped once it has, unawaited.
    hold_.close();
    reap_once_ended(waited_);
  } else {
    end_through_minder(meanwhile);
  }
  forget_group(pid_);
  if (told_) note_status();
  if (!status_) status_ = -1;
  told_.close();
  pid_ = 0;
}

bool Child::nothing_left() const {
  try {
    return ended_status() && alone_;
  } catch (const Error&) {
    return false;
  }
}

void Child::end_through_minder(const std::function<void(int)>& meanwhile) {
  hold_.close();
  // The minder's own grace, with room to look for what is left before and after it.
  const auto deadline = std::chrono::steady_clock::now() + 3 * ending_grace;
  bool timed_out = false;
#ifdef __linux__
  const Descriptor minder{static_cast<int>(::syscall(SYS_pidfd_open, waited_, 0))};
  for (pollfd exited{minder.get(), POLLIN, 0}; minder && ::poll(&exited, 1, 0) == 0;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) {
      timed_out = true;
      break;
    }
    meanwhile(static_cast<int>(std::min<std::chrono::milliseconds>(left, 20ms).count()));
  }
#endif
  if (timed_out) ::kill(waited_, SIGKILL);
  siginfo_t end{};
  while (::waitid(P_PID, waited_, &end, WEXITED | WNOWAIT) < 0 && errno == EINTR) continue;
  // A minder that was killed ended nothing. Its unreaped process, if it had not yet left the
  // group, keeps the group's id taken meanwhile.
  if (end.si_code != CLD_EXITED && ::getpgid(waited_) == pid_) end_after_minder(meanwhile);
  while (::waitpid(waited_, nullptr, 0) < 0 && errno == EINTR) continue;
}

void Child::end_after_minder(const std::function<void(int)>& meanwhile) const {
  // The program was asked as its minder died; the rest of its group, and what left it, now.
  Ending ending;
  ending.add_group(pid_, minders_death_asks ? Ending::Asked::Program : Ending::Asked::None);
  for (const pid_t stray : left_group()) ending.add_process(stray);
  ending.end(meanwhile, nullptr, [this](Ending& late) {
    for (const pid_t stray : left_group()) late.add_process(stray);
  });
}

std::vector<pid_t> Child::left_group() const {
  std::vector<pid_t> found;
  if (child_mark_.empty()) return found;
  std::vector<char> environment(1 << 20);
  for_each_marked(child_mark_, environment, [&](pid_t pid, std::string_view rest) {
    if (rest.empty() && ::getpgid(pid) != pid_ && !has_ended(pid)) found.push_back(pid);
  });
  return found;
}

void Child::end_here(const std::function<void(int)>& meanwhile) const {
  Ending ending;
  ending.add_group(pid_);
  ending.end(meanwhile);
  while (::waitpid(waited_, nullptr, 0) < 0 && errno == EINTR) continue;
}

void Child::signal_group(int signal) const { process::signal_group(pid_, signal); }

std::optional<int> Child::ended_status() const {
  if (status_) return status_;
  if (told_) {
    Ended ended;
    pollfd ready{told_.get(), POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0) return std::nullopt;
    const auto got = ::read(told_.get(), &ended, sizeof ended);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return std::nullopt;
    // A minder that is killed tells nothing; its program is sent the end it was sent.
    if (got != sizeof ended) return status_ = -1;
    alone_ = !ended.left;
    return status_ = WIFEXITED(ended.status) ? WEXITSTATUS(ended.status) : -1;
  }
  siginfo_t ended{};
  if (::waitid(P_PID, waited_, &ended, WEXITED | WNOHANG | WNOWAIT) != 0 && errno != EINTR) {
    throw os_failure(errno);
  }
  if (ended.si_pid == 0) return std::nullopt;
  return status_ = ended.si_code == CLD_EXITED ? ended.si_status : -1;
}

std::optional<int> Child::wait_for(std::chrono::milliseconds patience) const {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // What wakes the wait the moment the child ends, where pauses would add to each: the minder's
  // word, or a descriptor of the child.
  Descriptor opened;
#ifdef __linux__
  if (!told_) opened = Descriptor{static_cast<int>(::syscall(SYS_pidfd_open, waited_, 0))};
#endif
  const int wakes = told_ ? told_.get() : opened.get();
  for (auto pause = 100us;; pause = std::min<std::chrono::microseconds>(pause * 2, 20ms)) {
    if (const auto status = ended_status()) return status;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) return std::nullopt;
    if (wakes < 0) {
      std::this_thread::sleep_for(std::min<std::chrono::microseconds>(pause, left));
      continue;
    }
    pollfd watched{wakes, POLLIN, 0};
    if (::poll(&watched, 1,
               static_cast<int>(std::min<std::chrono::milliseconds>(left, 1h).count())) < 0 &&
        errno != EINTR) {
      throw os_failure(errno);
    }
  }
}

pid_t Child::release() {
  // A minder waits for the desk's word, and ends with its program once it is let go.
  if (hold_) {
    const char let_go = 1;
    while (::write(hold_.get(), &let_go, 1) < 0 && errno == EINTR) continue;
    hold_.close();
  }
  forget_group(pid_);
  reap_detached();
  detached.lock()->push_back(waited_);
  waited_ = 0;
  return std::exchange(pid_, 0);
}

pid_t start_detached(const Command& command, const std::optional<fs::path>& log) {
  Descriptor output;
  if (log) {
    try {
      output = files::open_regular(*log, O_WRONLY | O_CREAT | O_APPEND);
    } catch (const OsError& failure) {
      throw Error(Error::Kind::Io, failure.what());
    }
  }
  return Child{command, {.output = output.get(), .errors = output.get()}, true}.release();
}

bool is_running(pid_t pid) {
  reap_detached();
  return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

}  // namespace reva::process
