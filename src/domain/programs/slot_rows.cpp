/*
 * Loads weekly study times joined with their programme and derives from them the minutes per week,
 * the usual lesson length and the wake-up times. Full rows come through one shared select and
 * SlotRow::from_row, and per-day values through WeeklyPattern, which falls back to the defaults.
 * The last two functions write derived state back to the programme tables, so they belong after a
 * change to the study times, not before it.
 */
#include "domain/programs/slot_rows.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "base/lists.hpp"
#include "domain/languages/program.hpp"

namespace reva::classroom {
namespace {

// The columns stand in the order in which SlotRow::from_row reads them, so both must change
// together. The condition is pasted in as SQL text; values go through bound parameters such as ?1.
std::string select_slots(std::string_view condition) {
  return fmt::format(R"sql(
      SELECT s.id, s.subject_id, p.label, p.short_code, p.kind, s.hour, s.minute, s.weekdays_json,
             s.enabled, p.enabled, s.source, s.durations_json, s.starts_json, p.session_minutes,
             s.revision
      FROM classroom_schedule_slots s JOIN classroom_programs p USING (subject_id) {}
      ORDER BY s.hour, s.minute, s.id)sql",
                     condition);
}

}  // namespace

SlotRow SlotRow::from_row(const db::Row& row) {
  SlotRow slot;
  std::string weekdays;
  std::optional<std::string> durations;
  std::optional<std::string> starts;
  row.read(slot.id, slot.subject_id, slot.label, slot.short_code, slot.kind, slot.hour, slot.minute,
           weekdays, slot.enabled, slot.program_enabled, slot.source, durations, starts,
           slot.session_minutes, slot.revision);
  slot.weekdays = parse_weekdays(weekdays);
  slot.durations = parse_durations(durations);
  slot.starts = parse_starts(starts);
  return slot;
}

std::vector<SlotRow> slot_rows(Connection& db) { return db.all<SlotRow>(select_slots("")); }

std::vector<SlotRow> enabled_slots(Connection& db, std::string_view subject_id) {
  return db.all<SlotRow>(select_slots("WHERE s.subject_id = ?1 AND s.enabled <> 0"), subject_id);
}

bool owns_slot(Connection& db, std::string_view subject_id, std::int64_t slot_id) {
  return db.exists("SELECT 1 FROM classroom_schedule_slots WHERE subject_id = ?1 AND id = ?2",
                   subject_id, slot_id);
}

bool has_enabled_schedule(Connection& db, std::string_view subject_id) {
  return db.exists("SELECT 1 FROM classroom_schedule_slots WHERE subject_id = ?1 AND enabled = 1",
                   subject_id);
}

// A slot on three days, with 30 minutes by default and 60 on one of them, adds 120.
std::int64_t weekly_minutes_scheduled(Connection& db, std::string_view subject_id) {
  std::int64_t minutes = 0;
  for (const auto& slot : enabled_slots(db, subject_id)) {
    for (const Weekday day : slot.weekdays) minutes += slot.minutes_on(day);
  }
  return minutes;
}

// Counts days, not slots, for each length. The map is ordered by length and max_element keeps the
// first of equals: two days of 45, two of 30 and one of 60 give 30.
std::optional<std::int64_t> usual_day_minutes(Connection& db, std::string_view subject_id) {
  std::map<std::int64_t, int> days_by_length;
  for (const auto& slot : enabled_slots(db, subject_id)) {
    for (const Weekday day : slot.weekdays) ++days_by_length[slot.minutes_on(day)];
  }
  if (days_by_length.empty()) return std::nullopt;
  const auto days = [](const auto& entry) { return entry.second; };
  return std::ranges::max_element(days_by_length, {}, days)->first;
}

// Going through a set sorts the times and drops repeats, so two classes at 07:00 yield one entry.
std::vector<ClockTime> all_schedule_times(Connection& db) {
  std::set<ClockTime> times;
  for (const auto& slot : lists::filter(slot_rows(db), &SlotRow::active)) {
    for (const Weekday day : slot.weekdays) times.insert(slot.start_on(day));
  }
  return {times.begin(), times.end()};
}

void follow_schedule_length(Connection& db, std::string_view subject_id) {
  const auto minutes = usual_day_minutes(db, subject_id);
  // Without an enabled study day there is no usual length, and the stored one stays as it was.
  if (!minutes) return;
  db.run("UPDATE classroom_programs SET session_minutes = ?2 WHERE subject_id = ?1", subject_id,
         *minutes);
  db.run("UPDATE language_programs SET session_minutes = ?2 WHERE language = ?1", subject_id,
         *minutes);
}

void pause_without_schedule(Connection& db, std::string_view subject_id) {
  if (has_enabled_schedule(db, subject_id)) return;
  db.run("UPDATE classroom_programs SET enabled = 0 WHERE subject_id = ?1", subject_id);
  db.run("UPDATE language_programs SET enabled = 0 WHERE language = ?1", subject_id);
  // Only active classes are touched, so a class in another status keeps both it and its
  // updated_at.
  db.run(R"sql(
      UPDATE classes SET status = 'paused', updated_at = ?2
      WHERE course_id = ?1 AND status = 'active')sql",
         subject_id, language::now_iso());
}

}  // namespace reva::classroom
