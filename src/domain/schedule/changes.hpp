#pragma once

#include <set>
#include <string>
#include <string_view>

#include "base/time.hpp"
#include "storage/sqlite.hpp"

namespace reva::domain::schedule {

/// A change of the study times or of the classes that meet. A time of today that had already
/// passed when the learner made the change was never theirs to keep, so the appointment it brings
/// is let go (skipped and marked as let go) rather than due at once, and is no skip of the
/// learner's: the day's lists and counts leave it out. What was due before the change stays due.
class ScheduleChange {
 public:
  /// Brings today's appointments up to date first, so that what the clock made due counts. A debug
  /// day owes every study time whatever its hour, and is left alone.
  ScheduleChange(Connection& db, std::string_view today, Instant now, bool debug_day);
  /// After the change is stored.
  void settle();

 private:
  Connection& db_;
  std::string today_;
  Instant now_;
  bool debug_day_;
  std::set<std::string> due_before_;
};

}  // namespace reva::domain::schedule
