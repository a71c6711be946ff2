/*
 * Carries out the asking, waiting and killing on two lists, process groups and single processes,
 * both filled by the `add_` methods. `end` asks and hands over to `finish`, which alternates short
 * waits with searches for newcomers until everything has ended or the grace is over, then kills
 * and waits once more. Group steps start from `Group::look`, which takes in new members and tells
 * whether the id still belongs to the group. The `asked` marks keep repeated calls of `ask` from
 * sending SIGTERM twice.
 */
#include "system/processes/ending.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <poll.h>
#include <unistd.h>

namespace reva::process {
namespace {

using namespace std::chrono;

constexpr int longest_pause_ms = 20;
/// How often the grace looks for what was started or left meanwhile, which reads every process.
constexpr milliseconds looks_apart{100};

}  // namespace

bool has_ended(pid_t pid) {
  // Signal 0 only probes. ESRCH alone proves that the process is gone; EPERM, for one, means that
  // it exists.
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  const auto status = status_of(pid);
#ifdef __linux__
  // Gone between the two looks, or waiting to be reaped with no thread left.
  return !status || !status->runs();
#else
  // The probe has just found the process, so a status that cannot be read does not count as an end
  // here.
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
  // Without a look at the members, the group counts as running for as long as the probe finds it.
  return false;
#endif
}

bool signal_group(pid_t group, int signal) {
  return is_child_group(group) && ::kill(-group, signal) == 0;
}

bool Ending::Group::is_held() const {
  return std::ranges::any_of(members, [&](const Held& member) {
    const auto status = member.status();
    return status && status->group == id;
  });
}

bool Ending::Group::look(bool vouched) {
  // What is seen in the group is its own only where the group was still this one before and after.
  const bool was_held = vouched || is_held();
  std::vector<Held> joined;
  bool runs = false;
  for_each_process([&](pid_t pid, const Status& status) {
    if (status.group != id) return;
    runs = runs || status.runs();
    if (std::ranges::any_of(members, [&](const Held& member) { return member.pid() == pid; }))
      return;
    auto held = Held::take(pid);
    // The listed status may be older than the hold, and the number may have passed on in between,
    // so the group is read again through the hold.
    const auto seen = held ? held->status() : std::nullopt;
    if (seen && seen->group == id) joined.push_back(std::move(*held));
  });
  // Unless the id was this group's on both sides of the scan, what was seen is dropped and the
  // group counts as ended.
  if (!was_held || !(vouched || is_held())) return false;
  for (auto& member : joined) members.push_back(std::move(member));
  return runs;
}

void Ending::add_group(pid_t group, Asked asked) {
  if (!is_child_group(group) || holds_group(group)) return;
  Group added{group, asked, {}};
  added.look(true);
  groups_.push_back(std::move(added));
}

void Ending::add_group(Held leader, Asked asked) {
  const pid_t group = leader.pid();
  std::vector<Held> members;
  members.push_back(std::move(leader));
  add_group(group, std::move(members), asked);
}

void Ending::add_group(pid_t group, std::vector<Held> members, Asked asked) {
  if (!is_child_group(group) || holds_group(group)) return;
  Group added{group, asked, std::move(members)};
  if (!added.is_held()) return;
  added.look();
  groups_.push_back(std::move(added));
}

void Ending::add_process(pid_t pid, bool asked) {
  // A held process that is gone does not block the add, as its number may now be another's.
  if (pid <= 1 || std::ranges::any_of(processes_, [&](const Process& process) {
        return process.held.pid() == pid && process.held.exists();
      }))
    return;
  if (auto held = Held::take(pid)) processes_.push_back({std::move(*held), asked});
}

bool Ending::holds_group(pid_t group) const {
  return std::ranges::any_of(groups_, [&](const Group& held) { return held.id == group; });
}

void Ending::ask() {
  for (auto& group : groups_) {
    group.look();
    if (group.asked == Asked::None && group.is_held()) signal_group(group.id, SIGTERM);
    if (group.asked == Asked::Program) {
      // Its program was asked as its minder died; the rest of it, one by one.
      for (const auto& member : group.members) {
        const auto status = member.status();
        // The group's id is its program's pid, so this test leaves out the program.
        if (status && status->group == group.id && member.pid() != group.id && status->runs()) {
          member.signal(SIGTERM);
        }
      }
    }
    group.asked = Asked::All;
  }
  for (auto& process : processes_) {
    if (process.asked) continue;
    process.asked = true;
    // One that is in a group asked here was asked with it.
    const auto status = process.held.status();
    // This relies on the groups having been asked first, in the loop above.
    if (status && holds_group(status->group)) continue;
    process.held.signal(SIGTERM);
  }
}

bool Ending::has_ended() {
  return std::ranges::none_of(groups_, [](Group& group) { return group.look(); }) &&
         std::ranges::none_of(processes_,
                              [](const Process& process) { return process.held.runs(); });
}

bool Ending::wait(milliseconds patience, const std::function<void(int)>& meanwhile,
                  const std::function<bool()>& also_ended) {
  const auto deadline = steady_clock::now() + patience;
  // Pauses run 1, 2, 4, 8, 16, then 20 ms, each cut to the time left: with 5 ms left, a pause of
  // 16 becomes 5. The check comes first, so even no patience gets one look.
  for (int pause = 1;; pause = std::min(pause * 2, longest_pause_ms)) {
    if ((!also_ended || also_ended()) && has_ended()) return true;
    // Rounding up keeps a last fraction of a millisecond from counting as no time left.
    const auto left = ceil<milliseconds>(deadline - steady_clock::now()).count();
    if (left <= 0) return false;
    meanwhile(static_cast<int>(std::min<long>(left, pause)));
  }
}

void Ending::kill() {
  for (auto& group : groups_) {
    group.look();
    if (group.is_held()) signal_group(group.id, SIGKILL);
  }
  for (const auto& process : processes_) process.held.signal(SIGKILL);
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
    // Searching before the deadline test puts even the last finds within reach of `kill`.
    if (find_more) find_more(*this);
    if (steady_clock::now() >= deadline) break;
    ask();
  }
  kill();
  // The result is dropped: after this second grace the call returns even if something still runs.
  wait(ending_grace, meanwhile, also_ended);
}

void pause_for(int ms) { ::poll(nullptr, 0, ms); }

}  // namespace reva::process
