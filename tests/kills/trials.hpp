#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string_view>

#include "support/desk.hpp"

/// Kill trials: a workload runs on the real desk, which is killed at a random moment, as a crash or
/// a pulled plug would end it, and started again on the same data. What it answered before the
/// kill must still be there after, and the database must be sound.
///
/// `VELLACORD_KILLS` is the number of kills of a whole run (20 unless set), shared out among the
/// workloads; `VELLACORD_KILL_SEED` replays the moments of an earlier run, whose seed each workload
/// prints.
namespace reva::test::kills {

class Trials {
 public:
  /// This workload's part of the run's kills; at least one.
  Trials(std::string_view workload, double share);

  int count() const { return count_; }
  /// A moment of up to `latest` for the next kill.
  std::chrono::milliseconds moment(std::chrono::milliseconds latest);
  std::mt19937_64& random() { return random_; }

 private:
  int count_ = 0;
  std::mt19937_64 random_;
};

/// Runs `work`, which is meant to write until it is stopped, and kills the desk's whole process
/// group `after` its start. Returns whether the kill cut `work` short; a refusal is no kill, and
/// is thrown on. The desk is left ended, its process reaped.
bool kill_during(Desk& desk, std::chrono::milliseconds after, const std::function<void()>& work);

/// Today's lesson of the class, revisiting its modules once each of them is completed.
Json todays_lesson(Desk& desk, std::string_view course);

/// Fails the test unless the desk's database passes SQLite's integrity and foreign key checks.
void expect_sound_database();

}  // namespace reva::test::kills
