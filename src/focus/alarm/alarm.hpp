#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/events.hpp"
#include "focus/coordinator.hpp"
#include "focus/surroundings.hpp"
#include "focus/views.hpp"
#include "system/sole_task.hpp"

namespace reva::alarm {

/// The appointment that the alarm is about now, if any.
inline constexpr Event<std::optional<AlarmView>> alarm_state{"alarm:state"};

/// A debug day neither rings nor prepares ahead, unless `VELLACORD_ALARM_IN_DEBUG` is set.
bool is_switched_off(bool debug_day);

/// Makes sure that the learner notices a class time: it announces the appointment that is due, and
/// rings while its lesson is ready. Call it from any thread, with the database unlocked.
class Alarm {
 public:
  using Listener = std::function<void(const std::optional<AlarmView>&)>;

  /// The alarm alone writes `ringing`.
  Alarm(focus::Surroundings around, db::Database& db, std::atomic<bool>& ringing,
        const enforcement::Coordinator& focus)
      : around_(around), db_(db), ringing_(ringing), focus_(focus) {}

  /// Hears the outcome of every evaluation, and must not start one.
  void set_listener(Listener listener);

  std::optional<AlarmView> current() const;
  /// The same, for a caller that holds the database, in a transaction of its own.
  std::optional<AlarmView> current(Connection& db) const;
  /// Notifies, starts or ends the ringing and emits "alarm:state", as the appointments now stand.
  /// Never fails.
  void evaluate();
  /// Puts a due appointment off for some minutes, and evaluates.
  void snooze(std::string_view occurrence_id, std::uint32_t minutes);

 private:
  /// An alarm is news when either of these has changed.
  using Announcement = std::pair<std::string, readiness::Readiness>;

  /// The appointments owed, split into those the alarm is about and those of a class that a
  /// focused session of another class keeps out of the desk, which wait without a sound and offer
  /// nothing until it ends (`Coordinator::held_against`, as every start reads it).
  struct Owed {
    std::vector<AlarmView> due;
    std::vector<AlarmView> waiting;
  };
  Owed owed(Connection& db) const;
  std::vector<AlarmView> due() const;
  std::vector<AlarmView> due(Connection& db) const;
  /// Tells once, quietly, of each appointment that waits for the focused session.
  void tell_waiting(const std::vector<AlarmView>& waiting);
  void announce(const std::optional<AlarmView>& alarm);
  void notify(const AlarmView& alarm) const;
  void nag() const;

  const focus::Surroundings around_;
  db::Database& db_;
  std::atomic<bool>& ringing_;
  const enforcement::Coordinator& focus_;

  /// Held throughout an evaluation, so that a slow one cannot undo a later one.
  std::mutex mutex_;
  std::optional<Announcement> announced_;
  std::set<std::string> told_waiting_;
  SoleTask ring_task_{around_.tasks, "alarm"};
  Listener listener_;
};

}  // namespace reva::alarm
