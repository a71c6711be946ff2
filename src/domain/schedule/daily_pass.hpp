#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/time.hpp"
#include "domain/programs/slot_rows.hpp"
#include "domain/schedule/occurrence.hpp"

namespace reva::domain::schedule {

using RuleRow = classroom::SlotRow;

/// The enabled study times of enabled programmes, by id.
std::vector<RuleRow> active_rules(Connection& db);

/// Refuses a text that is no date.
Date parse_study_day(std::string_view today);

/// Whether the learner has paused every class time.
bool is_paused(Connection& db);
void set_paused(Connection& db, bool paused);

/// The daily pass: marks what earlier days left pending as missed and, unless `paused`, makes the
/// day's appointments and marks those due whose time has come. Repeating it changes nothing.
/// The study day is an input of its own, since it can be set apart from the clock.
/// Returns the day's `agenda`, and joins the caller's transaction if one is open.
std::vector<Occurrence> materialize(Connection& db, const time::Zone& zone, Instant now,
                                    Date service_date, bool paused);
/// The pass as the desk runs it: for its study day, in the machine's zone, paused or not as it is
/// set. A started appointment whose lesson no longer holds it is given back (`end_lapsed_claims`),
/// and a due appointment of a class whose lesson is open is then that lesson's
/// (`give_due_to_open_lessons`), so that nothing reads it as owed.
std::vector<Occurrence> refresh_day(Connection& db, std::string_view today, Instant now);

/// A class that is about to meet.
struct Upcoming {
  std::string course_id;
  std::int64_t duration_minutes = 0;
  Instant fires_at;
};

/// Today's pending appointments that have not run out, and those that tomorrow will bring,
/// earliest first. Writes nothing.
std::vector<Upcoming> upcoming(Connection& db, const time::Zone& zone, Instant now,
                               Date service_date, bool paused);

}  // namespace reva::domain::schedule
