/*
 * Builds and refreshes the appointments of one study day from the weekly rules. `materialize` runs
 * the steps of a `Pass` in a fixed order: close what earlier days left, end spent blocks, then,
 * unless paused, drop, create or update the day's rows and mark the due ones. `refresh_day` adds
 * the settling of claims, which can change rows again, so it may have to read the agenda a second
 * time. `upcoming` only reads, and works out tomorrow's classes straight from the rules.
 */
#include "domain/schedule/daily_pass.hpp"

#include <algorithm>

#include "base/crypto.hpp"
#include "base/lists.hpp"
#include "domain/schedule/blocks.hpp"
#include "domain/schedule/claims.hpp"
#include "domain/schedule/firing.hpp"
#include "domain/schedule/open_lessons.hpp"
#include "storage/config.hpp"
#include "storage/setting_values.hpp"

namespace reva::domain::schedule {
namespace {

using classroom::clock_text;
using classroom::Weekday;
using classroom::weekday_of;

/// One run of the daily pass.
class Pass {
 public:
  // The day and the instant are turned into text once, so the updates of a pass compare against
  // and stamp the same values. `date` need not be the calendar day of `now`: rows belong to the
  // first, while due times are measured against the second.
  Pass(Connection& db, const time::Zone& zone, Instant now, Date date)
      : db_(db),
        zone_(zone),
        date_(date),
        weekday_(weekday_of(date)),
        today_(time::format_date(date)),
        now_(time::rfc3339_millis(now)),
        timezone_(zone_label(zone, now)) {}

  // Each update runs only where it has a row to change: any update takes the file's write lock,
  // and the pass runs with every look at the day.
  void mark_missed() {
    if (!db_.exists(R"sql(
            SELECT 1 FROM schedule_occurrences
            WHERE disposition IN ('scheduled', 'due') AND local_date < ?1)sql",
                    today_)) {
      return;
    }
    // Dates compare as text here, which relies on a stored form whose text order is also date
    // order.
    db_.run(R"sql(
        UPDATE schedule_occurrences SET disposition = 'missed', resolved_at = ?2, updated_at = ?2
        WHERE disposition IN ('scheduled', 'due') AND local_date < ?1)sql",
            today_, now_);
  }

  /// Each rule changes its own appointment alone, so `day` can be read once for all of them.
  void apply(const RuleRow& rule, const std::map<std::int64_t, Occurrence>& day) {
    const auto found = day.find(rule.id);
    const Occurrence* existing = found == day.end() ? nullptr : &found->second;
    if (!rule.meets_on(weekday_)) {
      // Only a pending row goes; one that was started or resolved stays as the record of what
      // happened.
      if (existing && existing->pending()) {
        db_.run("DELETE FROM schedule_occurrences WHERE id = ?1", existing->id);
      }
    } else if (!existing) {
      create(rule);
    } else if (!existing->consumed() && existing->rule_revision != rule.revision) {
      // A row made from revision 3 is rewritten once its rule reaches revision 4, and then carries
      // 4, so the next pass leaves it alone. A row whose time was moved by `reschedule` keeps that
      // time for the same reason, until the revision differs.
      follow_edit(*existing, rule);
    }
  }

  std::map<std::int64_t, Occurrence> day() const { return day_by_rule(db_, today_); }

  /// A study time that makes no appointments, as it or its class was turned off, keeps none of
  /// today's that is still to come: it is not due, and it would never ring.
  void drop_inactive(const std::vector<RuleRow>& active,
                     const std::map<std::int64_t, Occurrence>& day) {
    // `day` holds no rows without a rule, so those are never dropped here.
    for (const auto& [rule_id, appointment] : day) {
      const bool makes_appointments = std::ranges::any_of(
          active, [&, id = rule_id](const RuleRow& rule) { return rule.id == id; });
      if (appointment.pending() && !makes_appointments) {
        db_.run("DELETE FROM schedule_occurrences WHERE id = ?1", appointment.id);
      }
    }
  }

  // Has to follow `apply`, which creates rows as 'scheduled' and sets edited pending ones back to
  // it. A 09:00 class first created at 09:30 thus turns due within the same pass.
  void mark_due() {
    if (!db_.exists(R"sql(
            SELECT 1 FROM schedule_occurrences
            WHERE local_date = ?1 AND disposition = 'scheduled' AND fires_at <= ?2)sql",
                    today_, now_)) {
      return;
    }
    // Both instants are text from `rfc3339_millis`, and the comparison holds only while they are
    // written in one uniform form.
    db_.run(R"sql(
        UPDATE schedule_occurrences SET disposition = 'due', updated_at = ?2
        WHERE local_date = ?1 AND disposition = 'scheduled' AND fires_at <= ?2)sql",
            today_, now_);
  }

 private:
  std::string fires_at(ClockTime start) const {
    // Throws rather than storing a time that cannot be resolved, which leaves `materialize` before
    // its commit.
    if (!start.valid()) throw Refusal("invalid rule time");
    return time::rfc3339_millis(resolve_local(zone_, date_, start));
  }

  void create(const RuleRow& rule) {
    const std::string id = crypto::identifier("occurrence");
    const ClockTime start = rule.start_on(weekday_);
    db_.run(R"sql(
        INSERT INTO schedule_occurrences
          (id, rule_id, course_id, rule_revision, local_date, local_time, timezone, fires_at,
           duration_minutes, disposition, created_at, updated_at)
        VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 'scheduled', ?10, ?10))sql",
            id, rule.id, rule.subject_id, rule.revision, today_, clock_text(start), timezone_,
            fires_at(start), rule.minutes_on(weekday_), now_);

    // The earlier tables may already hold a lesson for this rule and day. The new row then takes
    // over its reference and disposition at once, and `mark_due`, which looks only at 'scheduled'
    // rows, does not present it as owed.
    if (const auto lesson = legacy_lesson(db_, rule.id, today_)) {
      db_.run(R"sql(
          UPDATE schedule_occurrences SET session_ref = ?2, disposition = ?3, resolved_at = ?4
          WHERE id = ?1)sql",
              id, lesson->session_ref, lesson->disposition, now_);
    }
  }

  // A pending row returns to 'scheduled' because its new time may lie ahead: one that was due at
  // 09:00 and is edited to 18:00 has to wait again, while one edited to an hour already past is
  // made due by `mark_due` later in the pass. A disposition that is not pending is kept.
  void follow_edit(const Occurrence& appointment, const RuleRow& rule) {
    const ClockTime start = rule.start_on(weekday_);
    db_.run(R"sql(
        UPDATE schedule_occurrences
        SET rule_revision = ?2, local_time = ?3, fires_at = ?4, duration_minutes = ?5,
            timezone = ?6, disposition = ?7, updated_at = ?8
        WHERE id = ?1)sql",
            appointment.id, rule.revision, clock_text(start), fires_at(start),
            rule.minutes_on(weekday_), timezone_,
            appointment.pending() ? Disposition::Scheduled : appointment.disposition, now_);
  }

  // The connection and the zone are held by reference, so both must outlive the pass.
  Connection& db_;
  const time::Zone& zone_;
  Date date_;
  Weekday weekday_;
  std::string today_;
  std::string now_;
  std::string timezone_;
};

}  // namespace

std::vector<RuleRow> active_rules(Connection& db) {
  auto rules = lists::filter(classroom::slot_rows(db), &RuleRow::active);
  std::ranges::sort(rules, {}, &RuleRow::id);
  return rules;
}

Date parse_study_day(std::string_view today) {
  const auto day = time::parse_date(today);
  if (!day) throw Refusal("invalid study day: {}", today);
  return *day;
}

const db::Setting paused_key{"schedule_paused", db::Archived::Carried, db::values::yes_or_no};

bool is_paused(Connection& db) { return db::config_flag(db, paused_key); }

void set_paused(Connection& db, bool paused) { db::set_config(db, paused_key, paused ? "1" : "0"); }

std::vector<Occurrence> materialize(Connection& db, const time::Zone& zone, Instant now,
                                    Date service_date, bool paused) {
  Transaction write{db, Transaction::Mode::Join};
  Pass pass{db, zone, now, service_date};
  pass.mark_missed();
  end_spent_blocks(db, now);
  // A pause holds back the making, editing and marking due of rows; missed days and spent blocks
  // are settled regardless.
  if (!paused) {
    const auto day = pass.day();
    const auto rules = active_rules(db);
    // `day` is not read again after this, so it still holds the rows deleted here. They belong to
    // rules that are absent from `rules`, so `apply` does not look them up.
    pass.drop_inactive(rules, day);
    for (const auto& rule : rules) pass.apply(rule, day);
    pass.mark_due();
  }
  auto appointments = agenda(db, time::format_date(service_date));
  write.commit();
  return appointments;
}

std::vector<Occurrence> refresh_day(Connection& db, std::string_view today, Instant now) {
  // `materialize` joins this transaction, so the pass and the changes to claims are committed
  // together.
  Transaction write{db, Transaction::Mode::Join};
  const Date day = parse_study_day(today);
  const bool paused = is_paused(db);
  auto appointments = materialize(db, time::Zone::system(), now, day, paused);
  const std::string date = time::format_date(day);
  // Lapsed claims end before due appointments are offered to open lessons, so that one given back
  // as due can be taken in the same refresh. The result is stored first because both steps have to
  // run, whatever the condition below makes of it.
  const bool given_back = end_lapsed_claims(db, date, now);
  if ((!paused && give_due_to_open_lessons(db, date, now)) || given_back) {
    appointments = agenda(db, date);
  }
  write.commit();
  return appointments;
}

std::vector<Upcoming> upcoming(Connection& db, const time::Zone& zone, Instant now,
                               Date service_date, bool paused) {
  if (paused) return {};

  std::vector<Upcoming> classes;
  for (const auto& appointment : agenda(db, time::format_date(service_date))) {
    const auto start = time::parse_rfc3339(appointment.fires_at);
    // The agenda also carries missed appointments of earlier days, which the test for pending
    // leaves out.
    if (!appointment.pending() || !start) continue;
    const std::chrono::minutes length{std::max<std::int64_t>(appointment.duration_minutes, 0)};
    // An appointment is listed until its whole length has passed: one of 45 minutes at 09:00 stays
    // up to and including 09:45. The `max` above keeps a negative length from ending it before its
    // start.
    if (*start + length >= now) {
      classes.push_back({appointment.course_id, appointment.duration_minutes, *start});
    }
  }

  const Date tomorrow = service_date + std::chrono::days{1};
  const Weekday day = weekday_of(tomorrow);
  for (const auto& rule : active_rules(db)) {
    const ClockTime start = rule.start_on(day);
    // An invalid start is passed over here, where `Pass::fires_at` would refuse it.
    if (!rule.meets_on(day) || !start.valid()) continue;
    classes.push_back(
        {rule.subject_id, rule.minutes_on(day), resolve_local(zone, tomorrow, start)});
  }

  std::ranges::stable_sort(classes, {}, &Upcoming::fires_at);
  return classes;
}

}  // namespace reva::domain::schedule
