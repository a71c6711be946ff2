#include "system/minder_program.hpp"

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include "base/descriptor.hpp"
#include "system/own_programs.hpp"

extern char** environ;

namespace reva::process {
namespace {

/// Where the minder finds the start's pipes, and what the desk hands it.
enum Place : int { gate_at = 3, report_at = 4, ended_at = 5, hold_at = 6, plan_at = 7 };

void add_text(std::string& plan, std::string_view text) {
  plan.append(text);
  plan.push_back('\0');
}

std::size_t count_of(char* const* texts) {
  std::size_t count = 0;
  while (texts != nullptr && texts[count] != nullptr) ++count;
  return count;
}

/// Everything the minder needs, as texts each ended by a nul byte.
std::string plan_of(const Launch& launch) {
  std::string plan;
  add_text(plan, std::to_string(::getpid()));
  add_text(plan, launch.folder != nullptr ? launch.folder : "");
  add_text(plan, std::to_string(launch.group_digits));
  add_text(plan, launch.program);
  const auto variables = count_of(launch.envp);
  std::size_t marked = variables;
  for (std::size_t at = 0; at < variables; ++at) {
    if (launch.envp[at] == launch.child_mark) marked = at;
  }
  add_text(plan, std::to_string(marked));
  add_text(plan, std::to_string(variables));
  for (std::size_t at = 0; at < variables; ++at) add_text(plan, launch.envp[at]);
  for (std::size_t at = 0; at < count_of(launch.argv); ++at) add_text(plan, launch.argv[at]);
  return plan;
}

/// A copy above the places that the minder finds things at, closed when the minder runs.
Descriptor above_places(int descriptor) {
  return Descriptor{::fcntl(descriptor, F_DUPFD_CLOEXEC, 10)};
}

void write_all(int to, std::string_view text) {
  while (!text.empty()) {
    const auto wrote = ::write(to, text.data(), text.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

}  // namespace

std::optional<pid_t> spawn_minder(const Launch& launch, const StartPipes& pipes, int& failure) {
  const auto& program = own_program(minder_program_name);
  if (!program) return std::nullopt;
  int plan_ends[2];
  if (::pipe2(plan_ends, O_CLOEXEC) != 0) {
    failure = errno;
    return 0;
  }
  Descriptor plan_read{plan_ends[0]};
  Descriptor plan_write{plan_ends[1]};
  std::vector<Descriptor> copies;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (launch.streams[stream] < 0) {
      posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", O_RDWR, 0);
    } else {
      copies.push_back(above_places(launch.streams[stream]));
      posix_spawn_file_actions_adddup2(&actions, copies.back().get(), stream);
    }
  }
  for (const auto& [descriptor, place] : {std::pair{pipes.gate, gate_at},
                                          {pipes.report, report_at},
                                          {pipes.ended, ended_at},
                                          {pipes.hold, hold_at},
                                          {plan_read.get(), plan_at}}) {
    copies.push_back(above_places(descriptor));
    posix_spawn_file_actions_adddup2(&actions, copies.back().get(), place);
  }
  // It starts with every signal held and none ignored; it sets up the rest itself.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &all);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string name{minder_program_name};
  char* const argv[] = {name.data(), nullptr};
  pid_t minder = 0;
  // Its own environment is the desk's; the program's comes with the plan.
  failure = ::posix_spawn(&minder, program->c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failure != 0) return 0;
  plan_read.close();
  write_all(plan_write.get(), plan_of(launch));
  return minder;
}

void run_minder_program() {
  // None of them may reach the program: the report's end closes as it runs.
  for (const int place : {gate_at, report_at, ended_at, hold_at, plan_at})
    ::fcntl(place, F_SETFD, FD_CLOEXEC);
  std::string plan;
  char chunk[1 << 16];
  for (;;) {
    const auto got = ::read(plan_at, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    plan.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(plan_at);
  std::vector<char*> texts;
  for (std::size_t at = 0; at < plan.size(); at = plan.find('\0', at) + 1) {
    texts.push_back(plan.data() + at);
  }
  const auto number = [&](std::size_t at) { return at < texts.size() ? std::atol(texts[at]) : -1; };
  const auto variables = static_cast<std::size_t>(number(5));
  if (texts.size() < 6 + variables + 1 || !plan.ends_with('\0')) ::_exit(127);
  std::vector<char*> envp(texts.begin() + 6, texts.begin() + 6 + static_cast<long>(variables));
  envp.push_back(nullptr);
  std::vector<char*> argv(texts.begin() + 6 + static_cast<long>(variables), texts.end());
  argv.push_back(nullptr);
  const auto marked = static_cast<std::size_t>(number(4));
  Launch launch{
      .program = texts[3],
      .argv = argv.data(),
      .envp = envp.data(),
      .folder = *texts[1] != '\0' ? texts[1] : nullptr,
      .streams = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO},
      .dies_with_desk = true,
      .child_mark = marked < variables ? envp[marked] : nullptr,
      .group_digits = static_cast<std::size_t>(number(2)),
  };
  begin_minded(launch, {gate_at, report_at, ended_at, hold_at}, static_cast<pid_t>(number(0)),
               1 << 16);
}

}  // namespace reva::process
