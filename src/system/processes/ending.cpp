#include "system/processes/ending.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace reva::process {
namespace {

using namespace std::chrono;

constexpr int longest_pause_ms = 20;
/// How often the grace looks for what was started or left meanwhile, which reads every process.
constexpr milliseconds looks_apart{100};

/// The fields that follow the name, which may hold anything but the last ")".
std::optional<Status> parse_status(const char* stat, std::size_t size) {
  const char* name_end = nullptr;
  for (std::size_t at = 0; at < size; ++at) {
    if (stat[at] == ')') name_end = stat + at;
  }
  if (name_end == nullptr) return std::nullopt;
  Status status;
  int field = 0;
  std::uint64_t number = 0;
  bool in_word = false;
  const auto take = [&] {
    // Counted from the state, the third field of all: the parent is the fourth, the group the
    // fifth, the threads the 20th, the start the 22nd.
    if (field == 1) status.parent = static_cast<pid_t>(number);
    if (field == 2) status.group = static_cast<pid_t>(number);
    if (field == 17) status.threads = static_cast<int>(number);
    if (field == 19) status.started = number;
  };
  for (const char* at = name_end + 1; at < stat + size; ++at) {
    if (*at == ' ' || *at == '\n') {
      if (in_word) take(), ++field;
      in_word = false;
      number = 0;
      continue;
    }
    if (!in_word && field == 0) status.state = *at;
    in_word = true;
    if (*at >= '0' && *at <= '9') number = number * 10 + static_cast<std::uint64_t>(*at - '0');
  }
  if (in_word) take(), ++field;
  if (field < 20) return std::nullopt;
  return status;
}

}  // namespace

std::optional<Status> status_of(pid_t pid) {
#ifdef __linux__
  if (pid <= 0) return std::nullopt;
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const int file = ::open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return std::nullopt;
  char stat[1024];
  ssize_t got = 0;
  while ((got = ::read(file, stat, sizeof stat)) < 0 && errno == EINTR) continue;
  ::close(file);
  if (got <= 0) return std::nullopt;
  return parse_status(stat, static_cast<std::size_t>(got));
#else
  (void)pid;
  return std::nullopt;
#endif
}

void for_each_process(const std::function<void(pid_t, const Status&)>& found) {
#ifdef __linux__
  DIR* const folder = ::opendir("/proc");
  if (folder == nullptr) return;
  const pid_t self = ::getpid();
  while (const dirent* entry = ::readdir(folder)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || pid <= 0 || pid == self) continue;
    if (const auto status = status_of(static_cast<pid_t>(pid))) {
      found(static_cast<pid_t>(pid), *status);
    }
  }
  ::closedir(folder);
#else
  (void)found;
#endif
}

bool has_ended(pid_t pid) {
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  const auto status = status_of(pid);
#ifdef __linux__
  // Gone between the two looks, or waiting to be reaped with no thread left.
  return !status || !status->runs();
#else
  return status && !status->runs();
#endif
}

bool group_has_ended(pid_t group) {
  if (::kill(-group, 0) != 0 && errno == ESRCH) return true;
#ifdef __linux__
  bool runs = false;
  for_each_process([&](pid_t, const Status& status) {
    runs = runs || (status.group == group && status.runs());
  });
  return !runs;
#else
  return false;
#endif
}

bool signal_group(pid_t group, int signal) {
  return is_child_group(group) && ::kill(-group, signal) == 0;
}

void Ending::add_group(pid_t group, Asked asked) {
  if (!is_child_group(group) || holds_group(group)) return;
  groups_.push_back({group, asked});
}

void Ending::add_process(pid_t pid, bool asked) {
  if (pid <= 1 || std::ranges::any_of(processes_, [&](const Process& p) { return p.id == pid; }))
    return;
  processes_.push_back({pid, asked});
}

bool Ending::holds_group(pid_t group) const {
  return std::ranges::any_of(groups_, [&](const Group& held) { return held.id == group; });
}

void Ending::ask() {
  for (auto& group : groups_) {
    if (group.asked == Asked::None) signal_group(group.id, SIGTERM);
    if (group.asked == Asked::Program) {
      // Its program was asked as its minder died; the rest of it, one by one.
      for_each_process([&](pid_t pid, const Status& status) {
        if (status.group == group.id && pid != group.id && status.runs()) {
          ::kill(pid, SIGTERM);
        }
      });
    }
    group.asked = Asked::All;
  }
  for (auto& process : processes_) {
    if (process.asked) continue;
    process.asked = true;
    // One that is in a group asked here was asked with it.
    const auto status = status_of(process.id);
    if (status && holds_group(status->group)) continue;
    ::kill(process.id, SIGTERM);
  }
}

bool Ending::has_ended() const {
  return std::ranges::all_of(groups_,
                             [](const Group& group) { return group_has_ended(group.id); }) &&
         std::ranges::all_of(processes_,
                             [](const Process& process) { return process::has_ended(process.id); });
}

bool Ending::wait(milliseconds patience, const std::function<void(int)>& meanwhile,
                  const std::function<bool()>& also_ended) const {
  const auto deadline = steady_clock::now() + patience;
  for (int pause = 1;; pause = std::min(pause * 2, longest_pause_ms)) {
    if ((!also_ended || also_ended()) && has_ended()) return true;
    const auto left = ceil<milliseconds>(deadline - steady_clock::now()).count();
    if (left <= 0) return false;
    meanwhile(static_cast<int>(std::min<long>(left, pause)));
  }
}

void Ending::kill() const {
  for (const auto& group : groups_) signal_group(group.id, SIGKILL);
  for (const auto& process : processes_) ::kill(process.id, SIGKILL);
}

void Ending::end(const std::function<void(int)>& meanwhile, const std::function<bool()>& also_ended,
                 const std::function<void(Ending&)>& find_more) {
  ask();
  finish(meanwhile, also_ended, find_more);
}

void Ending::finish(const std::function<void(int)>& meanwhile,
                    const std::function<bool()>& also_ended,
                    const std::function<void(Ending&)>& find_more) {
  const auto deadline = steady_clock::now() + ending_grace;
  for (;;) {
    const auto left = ceil<milliseconds>(deadline - steady_clock::now());
    if (wait(std::min(left, looks_apart), meanwhile, also_ended)) return;
    if (find_more) find_more(*this);
    if (steady_clock::now() >= deadline) break;
    ask();
  }
  kill();
  wait(ending_grace, meanwhile, also_ended);
}

void pause_for(int ms) { ::poll(nullptr, 0, ms); }

}  // namespace reva::process
