/*
 * Reads appointments from the database, and reads the lessons of the earlier tables in terms of
 * the same dispositions. Queries for whole appointments go through `select`, which fixes the
 * columns an `Occurrence` is filled from, and differ in the conditions they add. `agenda` and
 * `history` also apply `kept`, so what a schedule change let go stays out of them, while lookups
 * by id or by rule still find those rows. Nothing here writes.
 */
#include "domain/schedule/occurrence.hpp"

#include <tuple>
#include <utility>

#include "base/text.hpp"
#include "storage/gone.hpp"

namespace reva::domain::schedule {
namespace {

// How many days before the service date a missed appointment stays on the agenda, the earliest day
// included.
constexpr std::chrono::days make_up_window{14};

/// An appointment that a schedule change let go: its time had passed before the learner set or
/// moved it, so it was never theirs to keep, skip or count. Older rows carry no mark, only the
/// instant at which a new study time made them and let them go at once.
const std::string kept = fmt::format(R"sql(
    NOT (disposition = 'skipped'
         AND (session_ref IS '{}'
              OR (session_ref IS NULL AND resolved_at = created_at AND fires_at <= created_at))))sql",
                                     let_go_ref);

// `which` becomes part of the SQL text, so callers build it from fixed conditions and bind their
// values as parameters.
std::string select(std::string_view which) {
  return fmt::format(R"sql(
      SELECT id, rule_id, course_id, rule_revision, local_date, local_time, timezone, fires_at,
             duration_minutes, disposition, session_ref, created_at, updated_at, resolved_at
      FROM schedule_occurrences {})sql",
                     which);
}

// A status that is neither 'skipped' nor 'in_progress' counts as completed, whatever it says.
Disposition legacy_disposition(std::string_view status) {
  if (status == "skipped") return Disposition::Skipped;
  return status == "in_progress" ? Disposition::Started : Disposition::Completed;
}

}  // namespace

std::string study_ref(std::string_view session_id) { return fmt::format("study:{}", session_id); }

std::optional<std::string> study_session_of(const Occurrence& appointment) {
  if (!appointment.session_ref) return std::nullopt;
  // `study_ref("")` yields the bare prefix, so writing and reading a reference share one spelling:
  // "study:abc" gives "abc", and "classroom:12" gives nothing.
  return text::strip_prefix(*appointment.session_ref, study_ref(""))
      .transform([](std::string_view id) { return std::string{id}; });
}

Occurrence get(Connection& db, std::string_view id) {
  // The daily pass and the removal of a rule both delete pending rows, so an id that was valid
  // earlier may find nothing. Callers that can go on without the appointment use `find`.
  if (auto found = find(db, id)) return std::move(*found);
  throw db::appointment_gone();
}

std::optional<Occurrence> find(Connection& db, std::string_view id) {
  return db.first<Occurrence>(select("WHERE id = ?1"), id);
}

std::optional<Occurrence> today_for_rule(Connection& db, std::int64_t rule_id,
                                         std::string_view local_date) {
  return db.first<Occurrence>(select("WHERE rule_id = ?1 AND local_date = ?2"), rule_id,
                              local_date);
}

std::map<std::int64_t, Occurrence> day_by_rule(Connection& db, std::string_view local_date) {
  std::map<std::int64_t, Occurrence> day;
  for (auto& appointment :
       db.all<Occurrence>(select("WHERE local_date = ?1 AND rule_id IS NOT NULL"), local_date)) {
    // The query leaves out rows without a rule, so the value is present. It is copied out before
    // the appointment is moved into the map.
    const std::int64_t rule_id = *appointment.rule_id;
    day.emplace(rule_id, std::move(appointment));
  }
  return day;
}

std::optional<Occurrence> started_by(Connection& db, std::string_view session_ref) {
  // Once its appointment is resolved or given back, a session finds nothing here.
  return db.first<Occurrence>(select("WHERE session_ref = ?1 AND disposition = 'started'"),
                              session_ref);
}

std::vector<Occurrence> agenda(Connection& db, std::string_view service_date) {
  const auto date = time::parse_date(service_date);
  if (!date) throw Refusal("invalid service date");
  // For 15 March this lists that day's rows in any disposition, except those let go, and the
  // missed ones from 1 to 14 March. The date is formatted anew from its parsed value, so the
  // comparison with stored dates does not depend on how the caller wrote it.
  return db.all<Occurrence>(select(fmt::format(R"sql(
      WHERE (local_date = ?1 OR (disposition = 'missed' AND local_date >= ?2 AND local_date < ?1))
        AND {}
      ORDER BY local_date, fires_at, id)sql",
                                               kept)),
                            time::format_date(*date), time::format_date(*date - make_up_window));
}

std::vector<Occurrence> history(Connection& db, std::string_view course_id, std::int64_t limit) {
  // `kept` filters before the limit applies, so rows that were let go do not use up any of it.
  return db.all<Occurrence>(
      select(fmt::format(
          "WHERE course_id = ?1 AND {} ORDER BY local_date DESC, fires_at DESC LIMIT ?2", kept)),
      course_id, limit);
}

std::vector<ClockTime> unfired_times_today(Connection& db, std::string_view date) {
  const auto stored = db.all<std::string>(R"sql(
      SELECT DISTINCT local_time FROM schedule_occurrences
      WHERE local_date = ?1 AND disposition IN ('scheduled', 'due'))sql",
                                          date);
  std::vector<ClockTime> times;
  for (const auto& text : stored) {
    // A stored time that cannot be read is left out rather than refused.
    if (const auto time = classroom::parse_clock(text)) times.push_back(*time);
  }
  return times;
}

std::map<std::int64_t, LegacyLesson> legacy_lessons(Connection& db, std::string_view local_date) {
  std::map<std::int64_t, LegacyLesson> day;
  // For each study time, the first of these is its lesson.
  for (const auto& [rule_id, ref, status] :
       db.all<std::tuple<std::int64_t, std::string, std::string>>(R"sql(
           SELECT rule_id, store || ':' || id, status FROM (
             SELECT 'classroom' AS store, slot_id AS rule_id, id, status FROM classroom_sessions
             WHERE session_date = ?1 AND slot_id IS NOT NULL
             UNION ALL
             SELECT 'language', classroom_slot_id, id, status FROM language_sessions
             WHERE session_date = ?1 AND classroom_slot_id IS NOT NULL)
           ORDER BY rule_id, store, id DESC)sql",
                                                                  local_date)) {
    // `emplace` ignores a rule that is already in the map, so the sort order decides which lesson
    // counts. A 'classroom' lesson comes before a 'language' one, and within a store the highest
    // id comes first: classroom lessons 4 and 7 and language lesson 9 for one rule give
    // "classroom:7".
    day.emplace(rule_id, LegacyLesson{ref, legacy_disposition(status)});
  }
  return day;
}

std::optional<LegacyLesson> legacy_lesson(Connection& db, std::int64_t rule_id,
                                          std::string_view local_date) {
  // Going through the whole day's map makes the choice between several lessons of a rule the same
  // in both functions.
  const auto day = legacy_lessons(db, local_date);
  const auto found = day.find(rule_id);
  if (found == day.end()) return std::nullopt;
  return found->second;
}

}  // namespace reva::domain::schedule
