/*
 * Finds where the proposed study times of one class overlap the times already taken, and words the
 * result as a refusal. Each day of a study time becomes a span of minutes counted from Monday
 * midnight, and spans are compared pairwise on a week that repeats. The overlaps are then sorted
 * and deduplicated, so the message can name the earliest and count the rest.
 */
#include "domain/programs/conflicts.hpp"

#include <algorithm>
#include <array>
#include <tuple>

#include "base/lists.hpp"
#include "domain/programs/pace.hpp"
#include "domain/programs/slot_rows.hpp"

namespace reva::classroom {
namespace {

/// The minutes of the week that one day of a study time takes. They may run past Sunday night.
struct Occupancy {
  // Weekdays count from Monday as 1, so Tuesday at 09:30 begins at 1440 + 570 = 2010. The span
  // lasts at least one minute, so a session of no length still occupies its start, and at most a
  // week; the reported minutes stay unclamped.
  Occupancy(const WeeklyPattern& pattern, Weekday day)
      : start(pattern.start_on(day)),
        minutes(pattern.minutes_on(day)),
        begin((day - 1) * minutes_in_a_day + start.hour * std::int64_t{60} + start.minute),
        end(begin + std::clamp<std::int64_t>(minutes, 1, minutes_in_a_week)) {}

  bool overlaps(const Occupancy& other) const {
    // Shifting by a week either way catches sessions that cross Sunday midnight. Sunday 23:30 for
    // 60 minutes spans 10050 to 10110, and Monday 00:00 for 30 minutes, shifted by 10080, falls
    // inside it. Ends are exclusive, so back-to-back sessions do not overlap.
    return std::ranges::any_of(
        std::array{-minutes_in_a_week, std::int64_t{0}, minutes_in_a_week},
        [&](std::int64_t shift) { return other.begin + shift < end && begin < other.end + shift; });
  }

  // Members are initialised in this order, and begin and end are computed from those before them.
  ClockTime start;
  std::int64_t minutes;
  std::int64_t begin;
  std::int64_t end;
};

// Slots of other classes count while their program is enabled. The class's own slots count
// whatever its program's state, except planned ones that are about to be replaced.
bool takes_part(const SlotRow& slot, std::string_view subject_id, const ConflictScope& scope) {
  if (!slot.enabled || lists::contains(scope.excluded_slot_ids, slot.id)) return false;
  if (slot.subject_id != subject_id) return slot.program_enabled;
  return slot.source != SlotSource::Planned || scope.replacing_planned_of != subject_id;
}

void add_overlaps(std::vector<ScheduleConflict>& conflicts, const ScheduleCandidate& candidate,
                  const std::string& label, const SlotRow& slot) {
  for (const Weekday day : candidate.weekdays) {
    const Occupancy wanted{candidate, day};
    for (const Weekday other_day : slot.weekdays) {
      const Occupancy taken{slot, other_day};
      if (!wanted.overlaps(taken)) continue;
      conflicts.push_back({.weekday = day,
                           .hour = wanted.start.hour,
                           .minute = wanted.start.minute,
                           .subject_id = candidate.subject_id,
                           .label = label,
                           .with_slot_id = slot.id,
                           .with_subject_id = slot.subject_id,
                           .with_label = slot.label,
                           .with_weekday = other_day,
                           .with_hour = taken.start.hour,
                           .with_minute = taken.start.minute,
                           .with_session_minutes = taken.minutes});
    }
  }
}

std::string_view day_name(Weekday day) {
  static constexpr std::array names{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                    "Friday", "Saturday", "Sunday"};
  // The range test guards the array index against a day outside 1 to 7.
  return day >= 1 && day <= names.size() ? names[day - 1] : "that day";
}

std::string other_overlaps(std::size_t count) {
  if (count == 0) return "";
  return fmt::format(" and {} other overlap{}", count, count > 1 ? "s" : "");
}

}  // namespace

std::vector<ScheduleConflict> schedule_conflicts(Connection& db,
                                                 const std::vector<ScheduleCandidate>& candidates,
                                                 const ConflictScope& scope) {
  if (candidates.empty()) return {};
  // The first candidate stands for all, since one label and one scope serve the whole call; the
  // loop refuses a mixed list.
  const std::string& subject_id = candidates.front().subject_id;
  for (const auto& candidate : candidates) {
    if (candidate.subject_id != subject_id) {
      throw Refusal("schedule conflicts are validated for one class at a time");
    }
  }
  const std::string label = program_row(db, subject_id).label;

  std::vector<ScheduleConflict> conflicts;
  for (const auto& slot : slot_rows(db)) {
    if (!takes_part(slot, subject_id, scope)) continue;
    for (const auto& candidate : candidates) add_overlaps(conflicts, candidate, label, slot);
  }
  // Sorting puts the earliest overlap of the week first and brings equal records together, which
  // unique needs because it compares neighbours.
  std::ranges::stable_sort(conflicts, {}, [](const ScheduleConflict& c) {
    return std::tuple{c.weekday, c.hour, c.minute, c.with_slot_id, c.with_weekday};
  });
  conflicts.erase(std::ranges::unique(conflicts).begin(), conflicts.end());
  return conflicts;
}

// Tests the class's enabled slots as if their sessions had the given length. They are candidates
// and so must be excluded from the taken slots, or each would conflict with itself; overlaps among
// them are therefore not reported.
std::vector<ScheduleConflict> activation_conflicts(Connection& db, std::string_view subject_id,
                                                   std::int64_t session_minutes) {
  std::vector<ScheduleCandidate> candidates;
  ConflictScope scope;
  for (SlotRow& slot : enabled_slots(db, subject_id)) {
    slot.session_minutes = session_minutes;
    candidates.push_back({slot, slot.subject_id});
    scope.excluded_slot_ids.push_back(slot.id);
  }
  return schedule_conflicts(db, candidates, scope);
}

// Spells out the first conflict and counts the others: three conflicts end in "and 2 other
// overlaps".
std::string conflict_message(const std::vector<ScheduleConflict>& conflicts) {
  if (conflicts.empty()) return "";
  const ScheduleConflict& first = conflicts.front();
  return fmt::format(
      "{} on {} at {} overlaps {} on {} at {} ({} min){}. Choose another time or shorten a "
      "session.",
      first.label, day_name(first.weekday), clock_text(ClockTime{first.hour, first.minute}),
      first.with_label, day_name(first.with_weekday),
      clock_text(ClockTime{first.with_hour, first.with_minute}), first.with_session_minutes,
      other_overlaps(conflicts.size() - 1));
}

void refuse_conflicts(const std::vector<ScheduleConflict>& conflicts) {
  if (!conflicts.empty()) throw Refusal(conflict_message(conflicts));
}

}  // namespace reva::classroom
