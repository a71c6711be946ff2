#include "system/processes/watcher_program.hpp"

#include <cerrno>
#include <csignal>
#include <map>
#include <optional>
#include <set>

#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

#include "system/processes/ending.hpp"
#include "system/processes/marked.hpp"
#include "system/processes/new_process.hpp"

namespace reva::process {
namespace {

/// Long enough for the desk's helpers killed in the same stroke as the desk to be seen as gone.
constexpr int settle_ms = 20;

char mark_entry[max_mark + 1];
char environment_read[1 << 20];

/// Only the desk's death ends the watcher; it has its own group, which a signal to the desk's
/// does not reach, and keeps nothing of the desk's open, as a pipe's end held here would keep its
/// reader waiting.
void stand_apart() {
#ifdef __linux__
  // It runs from a file that has no name of its own.
  ::prctl(PR_SET_NAME, watcher_program_name);
#endif
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU}) {
    ::sigaction(signal, &ignored, nullptr);
  }
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, notices_at + 1, ~0U, 0) == 0) return;
#endif
  for (int descriptor = notices_at + 1; descriptor < 1024; ++descriptor) ::close(descriptor);
}

/// A group that runs, held from its notice on: its first process, and its minder where it has one.
struct Watched {
  std::optional<Held> leader;
  std::optional<Held> minder;
};
std::map<pid_t, Watched> groups;

void note(const Notice& notice) {
  if (!is_child_group(notice.group)) return;
  groups.erase(notice.group);
  if (!notice.running) return;
  auto leader = Held::take(notice.group);
  const auto seen = leader ? leader->status() : std::nullopt;
  if (!seen || seen->group != notice.group) leader.reset();
  groups.emplace(
      notice.group,
      Watched{std::move(leader), notice.minder > 0 ? Held::take(notice.minder) : std::nullopt});
}

/// Who has asked a group, as the desk died: a minder that still runs asks all of it, and one that
/// died first asked its program.
Ending::Asked asked_of(const Watched& watched) {
  if (!watched.minder) return Ending::Asked::None;
  if (watched.minder->runs()) return Ending::Asked::All;
  return minders_death_asks ? Ending::Asked::Program : Ending::Asked::None;
}

/// What carries a child's mark and is not in a group that is ended whole, asked already where its
/// group's minder runs.
void add_strays(Ending& ending, const std::map<pid_t, Ending::Asked>& asked,
                const std::set<pid_t>& whole) {
  for_each_marked(mark_entry, environment_read, [&](pid_t pid, std::string_view rest) {
    pid_t group = 0;
    for (const char digit : rest) group = group * 10 + (digit - '0');
    if (whole.contains(group) && ::getpgid(pid) == group) return;
    const auto found = asked.find(group);
    ending.add_process(pid, found != asked.end() && found->second == Ending::Asked::All);
  });
}

/// As the desk ends a child, by the one rule, for every group still running and what left it.
void end_all() {
  pause_for(settle_ms);
  Ending ending;
  std::map<pid_t, Ending::Asked> asked;
  std::set<pid_t> whole;
  for (auto& [group, watched] : groups) {
    asked[group] = asked_of(watched);
    // A group whose first process has gone is ended through what carries its mark.
    if (!watched.leader || !watched.leader->exists()) continue;
    whole.insert(group);
    ending.add_group(std::move(*watched.leader), asked[group]);
  }
  add_strays(ending, asked, whole);
  ending.end(pause_for, nullptr, [&](Ending& late) { add_strays(late, asked, whole); });
}

}  // namespace

void run_watcher_program() {
  stand_apart();
  MarkSize size = 0;
  if (!read_all(notices_at, &size, sizeof size) || size > max_mark ||
      !read_all(notices_at, mark_entry, size)) {
    ::_exit(1);
  }
  mark_entry[size] = '\0';
  Notice notice;
  // The write end was the desk's alone, so its end is the desk's.
  while (read_all(notices_at, &notice, sizeof notice)) note(notice);
  end_all();
  ::_exit(0);
}

}  // namespace reva::process
