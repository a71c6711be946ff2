/*
 * Writes the weekly study times of classes. An addition or edit first turns the raw input into a
 * checked pattern, then tests that pattern against the stored study times, and only then writes
 * the row. After the write and before the commit, follow_study_times lets the class's programme
 * react to its changed schedule. upsert_slot and delete_slot open the transaction that holds all
 * of this, while insert_slot and remove_slot check nothing and leave the transaction to their
 * caller.
 */
#include "classroom/study_times.hpp"

#include <utility>

#include "base/text.hpp"
#include "domain/languages/program.hpp"
#include "domain/programs/conflicts.hpp"
#include "domain/schedule/dispositions.hpp"

namespace reva::classroom {
namespace {

// An empty map becomes NULL in its column, not an empty JSON object.
template <class Map>
std::optional<std::string> json_unless_empty(const Map& map) {
  if (map.empty()) return std::nullopt;
  return json::write(map);
}

/// A length for every weekday, so that a later change of the programme's leaves them alone.
Durations checked_durations(const WeeklyPattern& pattern) {
  Durations durations;
  // Only the pattern's own weekdays are walked, so a length sent for a day that is not selected is
  // dropped.
  for (const Weekday day : pattern.weekdays) {
    durations[day] = pattern.minutes_on(day);
    if (!valid_session_minutes(durations[day])) {
      throw Refusal("a day's study time must last between {} and {} minutes", min_session_minutes,
                    max_session_minutes);
    }
  }
  return durations;
}

/// Only the starts that differ from the default.
Starts checked_starts(const WeeklyPattern& pattern, const StartTexts& texts) {
  Starts starts;
  for (const auto& [day, text] : texts) {
    // Skipped before the text is parsed, so an unreadable time on an unselected day refuses
    // nothing. With a default of 18:30, a Monday of 18:30 is left out below and a Tuesday of 19:00
    // is kept.
    if (!pattern.meets_on(day)) continue;
    const auto start = parse_clock(text);
    if (!start) throw Refusal("{} is not a time of day (use HH:MM)", text::quoted(text));
    if (*start != ClockTime{pattern.hour, pattern.minute}) starts[day] = *start;
  }
  return starts;
}

WeeklyPattern checked_pattern(Connection& db, const UpsertClassroomSlotInput& input) {
  if (!ClockTime{input.hour, input.minute}.valid()) throw Refusal("classroom slot time is invalid");
  auto weekdays = valid_weekdays(input.weekdays);
  if (!weekdays) throw Refusal("select at least one valid weekday");

  WeeklyPattern pattern{.weekdays = std::move(*weekdays),
                        .hour = input.hour,
                        .minute = input.minute,
                        .session_minutes = program_row(db, input.subject_id).session_minutes,
                        .durations = input.durations};
  // minutes_on reads the lengths as they came in, so the pattern has to be filled before its
  // lengths are replaced by the checked ones.
  pattern.durations = checked_durations(pattern);
  pattern.starts = checked_starts(pattern, input.starts);
  return pattern;
}

void check_place(Connection& db, const UpsertClassroomSlotInput& input,
                 const WeeklyPattern& pattern) {
  // A disabled study time is not tested for conflicts. An edited one is excluded from the
  // comparison, or it could conflict with its own stored row.
  if (input.enabled) {
    ConflictScope scope;
    if (input.id) scope.excluded_slot_ids.push_back(*input.id);
    refuse_conflicts(schedule_conflicts(db, {{pattern, input.subject_id}}, scope));
  }
  if (input.id && !owns_slot(db, input.subject_id, *input.id)) {
    throw Refusal("classroom slot was not found");
  }
  // Only the hour and minute count here, whatever the weekdays and even if a slot is disabled. IS
  // NOT also serves a new study time: its id is NULL, and every stored id is not NULL, whereas a
  // plain inequality with NULL would match no row.
  const bool taken = db.exists(R"sql(
      SELECT 1 FROM classroom_schedule_slots
      WHERE subject_id = ?1 AND hour = ?2 AND minute = ?3 AND id IS NOT ?4)sql",
                               input.subject_id, input.hour, input.minute, input.id);
  if (taken) throw Refusal("this class already has a slot at that time");
}

// Leaves the class of the row alone. That the row belongs to the class in the input is settled
// earlier, by check_place.
std::int64_t update_slot(Connection& db, std::int64_t id, const WeeklyPattern& pattern,
                         bool enabled) {
  db.run(R"sql(
      UPDATE classroom_schedule_slots
      SET hour = ?2, minute = ?3, weekdays_json = ?4, enabled = ?5, source = 'manual',
          durations_json = ?6, starts_json = ?7, revision = revision + 1
      WHERE id = ?1)sql",
         id, pattern.hour, pattern.minute, json::write(pattern.weekdays), enabled,
         json_unless_empty(pattern.durations), json_unless_empty(clock_text(pattern.starts)));
  return id;
}

/// SQLite would reuse the id of a deleted study time, and the new one would inherit the sessions
/// that still name it: it would count as used for the day.
std::int64_t unused_slot_id(Connection& db) {
  // With study times up to 4 and a session that names 7, this gives 8. The typeof test drops
  // sessions that name no study time, and with no ids at all the result is 1.
  return db.one<std::int64_t>(R"sql(
      SELECT COALESCE(MAX(id), 0) + 1 FROM (
        SELECT id FROM classroom_schedule_slots
        UNION ALL SELECT json_extract(context_json, '$.selection.slot_id') FROM study_sessions)
      WHERE typeof(id) = 'integer')sql");
}

// A study session counts as open in every status but completed and skipped. Its link to the study
// time lies in its JSON context, not in a column.
bool has_open_lesson(Connection& db, std::int64_t id) {
  return db.exists(R"sql(
      SELECT 1 FROM classroom_sessions WHERE slot_id = ?1 AND status = 'in_progress'
      UNION ALL
      SELECT 1 FROM language_sessions WHERE classroom_slot_id = ?1 AND status = 'in_progress'
      UNION ALL
      SELECT 1 FROM study_sessions
      WHERE status NOT IN ('completed', 'skipped')
        AND json_extract(context_json, '$.selection.slot_id') = ?1)sql",
                   id);
}

void follow_study_times(Connection& db, std::string_view subject_id) {
  pause_without_schedule(db, subject_id);
  follow_schedule_length(db, subject_id);
}

}  // namespace

std::int64_t insert_slot(Connection& db, std::string_view subject_id, const WeeklyPattern& pattern,
                         bool enabled, SlotSource source) {
  const std::int64_t id = unused_slot_id(db);
  db.run(R"sql(
      INSERT INTO classroom_schedule_slots
        (id, subject_id, hour, minute, weekdays_json, enabled, source, created_at, durations_json,
         starts_json)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10))sql",
         id, subject_id, pattern.hour, pattern.minute, json::write(pattern.weekdays), enabled,
         source, language::now_iso(), json_unless_empty(pattern.durations),
         json_unless_empty(clock_text(pattern.starts)));
  return id;
}

// Classroom and language sessions stay and only lose their link. Study sessions keep the id in
// their context, which is why unused_slot_id looks there too.
void remove_slot(Connection& db, std::int64_t id) {
  domain::schedule::withdraw_pending(db, id);
  db.run("UPDATE classroom_sessions SET slot_id = NULL WHERE slot_id = ?1", id);
  db.run("UPDATE language_sessions SET classroom_slot_id = NULL WHERE classroom_slot_id = ?1", id);
  db.run("DELETE FROM classroom_schedule_slots WHERE id = ?1", id);
}

std::int64_t upsert_slot(Connection& db, const UpsertClassroomSlotInput& input) {
  const auto& course = subject(input.subject_id);

  // Opened before the checks, so that they and the write belong to one transaction. A refusal
  // leaves before the commit.
  Transaction write{db};
  const WeeklyPattern pattern = checked_pattern(db, input);
  check_place(db, input, pattern);
  const std::int64_t id =
      input.id ? update_slot(db, *input.id, pattern, input.enabled)
               : insert_slot(db, course.id, pattern, input.enabled, SlotSource::Manual);
  follow_study_times(db, course.id);
  write.commit();
  return id;
}

void delete_slot(Connection& db, std::int64_t id) {
  Transaction write{db};
  if (has_open_lesson(db, id)) throw Refusal("finish the active class before deleting this slot");
  // Read while the row still exists, because follow_study_times needs the class after the row is
  // gone.
  const auto subject_id =
      db.first<std::string>("SELECT subject_id FROM classroom_schedule_slots WHERE id = ?1", id);
  if (!subject_id) return;
  remove_slot(db, id);
  follow_study_times(db, *subject_id);
  write.commit();
}

}  // namespace reva::classroom
