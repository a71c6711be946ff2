#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <sys/types.h>

#include "system/processes/held.hpp"
#include "system/processes/status.hpp"

/// How the desk ends what a call started. The child, its minder, the watcher and the next start's
/// sweep all end it here, by one rule:
/// - Each process is asked to end once, with SIGTERM, whoever asks: some programs remove their
///   secrets only then, and a second SIGTERM may cut that clean-up short.
/// - While a program's minder runs, the minder asks: the program's group, what left the group
///   carrying the child's mark, and whatever it adopted. A program whose minder died was asked by
///   its parent-death signal, so whoever is left asks only the rest of its group and what left it.
/// - The asked have `ending_grace`. What they start or leave meanwhile is asked as it is found.
///   Then whatever is left is killed, and awaited up to the grace again, as a program killed
///   mid-write may still finish it.
/// - A process has ended once no thread of it runs, reaped or not; a group, once none of it runs.
/// - Each process is held from the moment it is first seen, and signalled only through that hold,
///   so that one that has ended is never signalled again, whatever took its number since. A group
///   is signalled only while a process held in it is still there, as until then its id cannot pass
///   on to another.
/// - A program's output stays writable meanwhile: its minder passes it on, or drains it once the
///   desk is gone, and the program holds a reader of its own should the minder die too.
namespace reva::process {

/// How long what is being ended has to clean up before it is killed.
inline constexpr std::chrono::milliseconds ending_grace{1000};

/// Whether a program's parent-death signal asks it to end, where its minder dies first.
#ifdef __linux__
inline constexpr bool minders_death_asks = true;
#else
inline constexpr bool minders_death_asks = false;
#endif

/// Whether `pid` runs no more, reaped or not.
bool has_ended(pid_t pid);
/// Whether nothing of `group` runs.
bool group_has_ended(pid_t group);

/// Whether `group` can be a child's process group: a signal to group 0 reaches the sender's own
/// group, and one to -1 or to group 1 every process there is.
constexpr bool is_child_group(pid_t group) { return group > 1; }
/// Sends `signal` to the process group `group`, where that can be a child's. Whether it was sent.
bool signal_group(pid_t group, int signal);

/// What one asker ends, by the rule above.
class Ending {
 public:
  /// Who has asked a group to end before this did.
  enum class Asked { None, Program, All };

  /// A process group that is the caller's own as it calls, as one that an unreaped process of the
  /// caller's is in: every process in it is held now.
  void add_group(pid_t group, Asked asked = Asked::None);
  /// The group that `leader`, held since it was seen, leads, where it still does.
  void add_group(Held leader, Asked asked = Asked::None);
  /// The process group `group`, where one of `members`, each held since it was seen in it, still
  /// is in it.
  void add_group(pid_t group, std::vector<Held> members, Asked asked = Asked::None);
  /// A process outside those groups, as one that left its group is: held from now on.
  void add_process(pid_t pid, bool asked = false);

  /// Asks, once, what has not been asked yet.
  void ask();
  bool has_ended();
  /// Waits up to `patience` until everything has ended and `also_ended` holds; `meanwhile` is
  /// given each pause, in milliseconds, to spend. Gives whether it all ended in time.
  bool wait(std::chrono::milliseconds patience, const std::function<void(int)>& meanwhile,
            const std::function<bool()>& also_ended = nullptr);
  /// Kills what is left.
  void kill();
  /// Once asked: gives the grace, kills what is left, and waits until it has gone. `find_more`
  /// adds what was started or left meanwhile, now and then during the grace and once before the
  /// kill; what it adds is asked at once.
  void finish(const std::function<void(int)>& meanwhile,
              const std::function<bool()>& also_ended = nullptr,
              const std::function<void(Ending&)>& find_more = nullptr);
  /// All of it: asks, then finishes.
  void end(const std::function<void(int)>& meanwhile,
           const std::function<bool()>& also_ended = nullptr,
           const std::function<void(Ending&)>& find_more = nullptr);

 private:
  struct Group {
    pid_t id = 0;
    Asked asked = Asked::None;
    /// What has been seen in it, each held since.
    std::vector<Held> members;

    /// Whether the id is still this group's: one of its held processes is still in it.
    bool is_held() const;
    /// Holds what has joined it since the last look, and gives whether any of it runs. Only the
    /// first look may be `vouched` for by the caller; every later one by what it holds.
    bool look(bool vouched = false);
  };
  struct Process {
    Held held;
    bool asked = false;
  };
  bool holds_group(pid_t group) const;

  std::vector<Group> groups_;
  std::vector<Process> processes_;
};

/// A `meanwhile` that only sleeps.
void pause_for(int ms);

}  // namespace reva::process
