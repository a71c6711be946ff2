/*
 * Keeps one stored record per topic and moves it on with course reads and graded checks. Both
 * recording functions load the record with `get`, change the copy in memory and write the whole
 * row back through `store`. A graded check goes to `grade_review` if the topic is completed and to
 * `grade_practice` if not. Both graders must see the average and count from before the new score,
 * so these are updated after grading.
 */
#include "domain/mastery/mastery.hpp"

#include "base/time.hpp"

namespace reva::mastery {
namespace {

// Below 0.5 a topic becomes Struggling; a score of exactly 0.5 still gives Practicing.
constexpr double struggle_mark = 0.5;
constexpr std::int64_t mastering_gap_days = 7;
// Must stay in ascending order, because `next_rung` searches it by bisection. The first rung is
// also the interval after mastering and after a failed review.
constexpr std::array<std::int64_t, 3> review_ladder_days{7, 21, 60};

// Overwrites all columns of an existing row, so `topic` must start from `get`. A record built from
// scratch would wipe the teacher notes, for example.
void store(Connection& db, const Mastery& topic) {
  db.run(R"sql(
      INSERT INTO mastery(concept_id, state, score_ema, encounters, last_seen_date,
                          next_review_date, review_interval_days, teacher_notes, last_assessed_date)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)
      ON CONFLICT(concept_id) DO UPDATE SET
        state = ?2, score_ema = ?3, encounters = ?4, last_seen_date = ?5, next_review_date = ?6,
        review_interval_days = ?7, teacher_notes = ?8, last_assessed_date = ?9)sql",
         topic.concept_id, topic.state, topic.score_ema, topic.encounters, topic.last_seen_date,
         topic.next_review_date, topic.review_interval_days, topic.teacher_notes,
         topic.last_assessed_date);
}

/// Nothing when there was no check, or when a date cannot be read or lies ahead.
std::optional<std::int64_t> days_since_check(const Mastery& topic, std::string_view today) {
  const auto then = time::parse_date(topic.last_assessed_date.value_or(""));
  const auto now = time::parse_date(today);
  if (!then || !now || *now < *then) return std::nullopt;
  return (*now - *then).count();
}

// The first score is taken whole, because the stored 0 is no score yet. Later ones weigh more than
// the past: an average of 0.5 and a score of 1 give 0.2 + 0.6 = 0.8.
double average_with(const Mastery& topic, double score) {
  // Ordinary scores land exactly on the pass mark, so this must not be rearranged.
  return topic.encounters == 0 ? score : 0.4 * topic.score_ema + 0.6 * score;
}

// Takes the first rung strictly above the interval: 7 gives 21, 21 gives 60, and 60 stays at 60.
// An interval off the ladder joins it again, so 10 gives 21.
std::int64_t next_rung(std::int64_t interval_days) {
  const auto above = std::ranges::upper_bound(review_ladder_days, interval_days);
  return above == review_ladder_days.end() ? review_ladder_days.back() : *above;
}

// The interval is kept beside the date because the next passed review climbs from it.
void schedule_review(Mastery& topic, std::string_view today, std::int64_t interval_days) {
  topic.review_interval_days = interval_days;
  topic.next_review_date = add_days(today, interval_days);
}

/// A check on a topic that is still being learnt. `topic` has its earlier average and count.
void grade_practice(Mastery& topic, std::string_view today, double score) {
  const bool passed = score >= pass_mark;
  const auto gap = days_since_check(topic, today);
  const bool long_enough = gap && *gap >= mastering_gap_days;

  // A topic's first check cannot master it, however good. The average must pass too: 0.3 before
  // and 0.85 now give 0.63, which is not enough. A perfect score a week after an average of 0.5
  // just is.
  if (passed && long_enough && topic.encounters > 0 && average_with(topic, score) >= pass_mark) {
    topic.state = State::Mastered;
    schedule_review(topic, today, review_ladder_days.front());
  } else {
    // A pass that does not master the topic lands here as well and gives Practicing, even for a
    // Decayed topic.
    topic.state = score < struggle_mark ? State::Struggling : State::Practicing;
  }

  // If every pass restarted the gap, someone who passes daily would never master anything.
  const bool confirms_recent_pass = passed && gap && !long_enough && topic.score_ema >= pass_mark;
  // With passes on days 0, 3 and 7, day 3 leaves the date at day 0, so day 7 sees the full gap. A
  // failure on day 3 moves the date, and the gap then runs from there.
  if (!confirms_recent_pass) topic.last_assessed_date = today;
}

/// A check on a topic that is already completed.
void grade_review(Mastery& topic, std::string_view today, double score) {
  if (score < pass_mark) {
    // Decayed is not a completed state, so the next check goes through `grade_practice` and the
    // topic has to be mastered anew.
    topic.state = State::Decayed;
    topic.review_interval_days = review_ladder_days.front();
    topic.next_review_date.reset();
  } else if (topic.last_assessed_date != today) {
    // Reached by the first pass of a day alone. Further passes that day leave state and schedule
    // as they are, so the ladder cannot be climbed in one sitting.
    topic.state = State::Maintenance;
    schedule_review(topic, today, next_rung(topic.review_interval_days));
  }
  topic.last_assessed_date = today;
}

}  // namespace

Mastery get(Connection& db, std::int64_t concept_id) {
  const auto stored = db.first<Mastery>(R"sql(
      SELECT concept_id, state, score_ema, encounters, last_seen_date, next_review_date,
             review_interval_days, teacher_notes, last_assessed_date
      FROM mastery WHERE concept_id = ?1)sql",
                                        concept_id);
  // The fresh record is not written here; a row appears once one of the recording functions stores
  // it.
  return stored.value_or(Mastery{.concept_id = concept_id});
}

void record_course_read(Connection& db, std::int64_t concept_id, std::string_view today) {
  Mastery topic = get(db, concept_id);
  // Reading again must not pull a topic back from a state that its checks have earned.
  if (topic.state == State::Unseen) topic.state = State::Introduced;
  topic.last_seen_date = today;
  store(db, topic);
}

Mastery record_quiz_outcome(Connection& db, std::int64_t concept_id, std::string_view today,
                            double score) {
  Mastery topic = get(db, concept_id);
  if (is_completed(topic.state)) {
    grade_review(topic, today, score);
  } else {
    grade_practice(topic, today, score);
  }
  // The order matters: `average_with` recognises the first check by a count of zero, so the count
  // goes up afterwards.
  topic.score_ema = average_with(topic, score);
  ++topic.encounters;
  topic.last_seen_date = today;
  store(db, topic);
  return topic;
}

// The outer join keeps topics without a mastery row, which show as unseen with an average of 0.
std::vector<MasteryEntry> overview(Connection& db, std::string_view focus) {
  return db.all<MasteryEntry>(R"sql(
      SELECT c.id, c.slug, c.title, c.category, COALESCE(m.state, 'unseen'),
             COALESCE(m.score_ema, 0)
      FROM concepts c LEFT JOIN mastery m ON m.concept_id = c.id
      WHERE c.active = 1 AND c.focus = ?1 ORDER BY c.category, c.title)sql",
                              focus);
}

std::optional<std::string> get_profile(Connection& db, std::string_view key) {
  return db.first<std::string>("SELECT value FROM profile WHERE key = ?1", key);
}

std::string add_days(std::string_view date, std::int64_t days) {
  const auto day = time::parse_date(date);
  return day ? time::format_date(*day + std::chrono::days{days}) : std::string{date};
}

}  // namespace reva::mastery
