/*
 * Checks how quizzes and readings move a topic between states, and what the draw of the next topic
 * and the learner's dossier make of those states. A quiz outcome records a topic's state, score
 * and dates; set_state() writes a bare state, to reach a situation without its history. Selection
 * and dossier then work from what is stored. Dates are passed in, so the results do not hang on
 * the clock.
 */
#include "domain/mastery/mastery.hpp"

#include <gmock/gmock.h>

#include "base/lists.hpp"
#include "domain/mastery/dossier.hpp"
#include "domain/mastery/selection.hpp"
#include "support/database.hpp"
#include "support/enrolment.hpp"

namespace reva::mastery {
namespace {

using enum State;

// day(0) is 2024-02-20 and the count crosses a leap day: day(9) is 2024-02-29 and day(10) is
// 2024-03-01.
std::string day(int number) { return add_days("2024-02-20", number); }

class Learner : public test::WithDatabase {
 protected:
  // A row that is replaced loses its score and dates too, since the statement names just two
  // columns.
  void set_state(std::string_view slug, State state) {
    db.run("INSERT OR REPLACE INTO mastery(concept_id, state) VALUES (?1, ?2)",
           test::concept_id(db, slug), state);
  }

  bool is_ready(std::string_view slug) {
    return lists::contains(selection::pool_status(selection::course_topics(db, "linux-bash")).ready,
                           slug, &db::Concept::slug);
  }

  std::string draw(bool revisit = false) {
    const auto drawn = selection::draw_from(db, day(0), "linux-bash", revisit);
    return drawn ? drawn->slug : "nothing";
  }

  const std::int64_t topic = test::concept_id(db, "lb-streams");
};

TEST_F(Learner, ChecksMoveATopicThroughItsStates) {
  struct Case {
    std::string_view story;
    std::vector<std::pair<int, double>> checks;
    State state;
    std::optional<int> review_day;
  };
  // Mastery needs seven days and a high enough average: 0.5 then 1 averages 0.75 and is enough,
  // 0.4 then 1 averages 0.7 and is not. The first review falls 7 days after the check (7 to 14),
  // the next 21 days on (14 to 35), and at the top 60 (95 to 155). A repeat on the same day does
  // not climb. A review at 0.79 decays the topic, which then has no review date until it is
  // mastered again.
  const Case cases[] = {
      {"one pass", {{0, 1}}, Practicing},
      {"half right", {{0, 0.5}}, Practicing},
      {"less than half", {{0, 0.4}}, Struggling},
      {"six days apart", {{0, 0.9}, {6, 0.9}}, Practicing},
      {"seven days apart", {{0, 0.9}, {7, 0.9}}, Mastered, 14},
      {"exactly the mark", {{0, 0.8}, {7, 0.8}}, Mastered, 14},
      {"an average of exactly the mark", {{0, 0.5}, {7, 1}}, Mastered, 14},
      {"too low an average", {{0, 0.4}, {7, 1}}, Practicing},
      {"a clock set back", {{9, 1}, {0, 1}}, Practicing},
      {"passes in between", {{0, 1}, {3, 1}, {6, 1}, {7, 1}}, Mastered, 14},
      {"a miss in between", {{0, 1}, {3, 0.6}, {7, 1}}, Practicing},
      {"a gap from the first pass, not the miss", {{0, 0.6}, {3, 1}, {7, 1}}, Practicing},
      {"again the same day", {{0, 1}, {7, 1}, {7, 1}}, Mastered, 14},
      {"one review", {{0, 1}, {7, 1}, {14, 1}}, Maintenance, 35},
      {"the top of the ladder", {{0, 1}, {7, 1}, {14, 1}, {35, 1}, {95, 1}}, Maintenance, 155},
      {"a failed review", {{0, 1}, {7, 1}, {14, 0.79}}, Decayed},
      {"mastered anew", {{0, 1}, {7, 1}, {14, 1}, {35, 0.6}, {42, 1}}, Mastered, 49},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.story);
    db.run("DELETE FROM mastery");
    for (const auto& [when, score] : each.checks) record_quiz_outcome(db, topic, day(when), score);
    const Mastery stored = get(db, topic);
    EXPECT_EQ(stored.state, each.state);
    EXPECT_EQ(stored.next_review_date, each.review_day.transform(day));
    EXPECT_EQ(stored.encounters, std::ssize(each.checks));
    // The check handed in last counts, not the latest date: with the clock set back, day 9 and
    // then day 0 leave day 0.
    EXPECT_EQ(stored.last_seen_date, day(each.checks.back().first));
  }
}

TEST_F(Learner, ReadingIntroducesATopicAndChangesNoOtherState) {
  record_course_read(db, topic, day(0));
  EXPECT_EQ(get(db, topic).state, Introduced);
  record_quiz_outcome(db, topic, day(0), 0.2);
  record_course_read(db, topic, day(1));
  EXPECT_EQ(get(db, topic).state, Struggling);
  // The reading on day 1 came later, but it is no assessment and leaves this date alone.
  EXPECT_EQ(get(db, topic).last_assessed_date, day(0));
}

TEST_F(Learner, ALowerTierIsReadyWithMostOfItsPrerequisitesChecked) {
  for (const auto* slug : {"lb-log-investigation", "lb-storage"}) set_state(slug, Struggling);
  set_state("lb-archives", Introduced);
  // At tier 1 the topic becomes ready once lb-archives has been checked: Struggling and Decayed
  // count as checked, Introduced does not. With the same states tier 2 stays shut, as it asks for
  // more.
  db.run("UPDATE concepts SET tier = 1 WHERE slug = 'lb-operations-lab'");
  EXPECT_FALSE(is_ready("lb-operations-lab"));
  set_state("lb-archives", Decayed);
  EXPECT_TRUE(is_ready("lb-operations-lab"));
  db.run("UPDATE concepts SET tier = 2 WHERE slug = 'lb-operations-lab'");
  EXPECT_FALSE(is_ready("lb-operations-lab"));
}

TEST_F(Learner, TheDrawTakesTheLeastTaughtAndThenTheEarliest) {
  EXPECT_EQ(draw(/*revisit=*/true), "nothing");
  set_state("lb-terminal-model", Mastered);
  set_state("lb-streams", Mastered);
  using testing::UnorderedElementsAre;
  // Braced initialisers run from left to right, and either topic may come first, hence the
  // unordered match. A draw leaves its mark in the database, so the next two calls find other
  // topics.
  EXPECT_THAT((std::array{draw(), draw()}), UnorderedElementsAre("lb-navigation", "lb-help"));
  EXPECT_THAT((std::array{draw(), draw()}),
              UnorderedElementsAre("lb-pipelines", "lb-text-inspection"));
  EXPECT_THAT((std::array{draw(true), draw(true)}),
              UnorderedElementsAre("lb-terminal-model", "lb-streams"));
}

TEST_F(Learner, ANewLearnersDossierIsTwoLines) {
  EXPECT_EQ(build_dossier(db, day(0), "linux-bash"),
            "Focus track: Linux Bash. Day 1 of teaching this student in this track. Current "
            "streak: 0 day(s).\nPRACTICAL WORK: 0 exercise(s) completed with evidence.\n");
}

TEST_F(Learner, TheDossierTellsWhatTheLessonsShowed) {
  test::add_programs(db);
  set_state("lb-navigation", Maintenance);
  set_state("lb-help", Introduced);
  set_state("lb-quoting", Practicing);
  set_state("bs-status", Mastered);
  record_quiz_outcome(db, topic, "2024-02-06", 0.42);
  // fmt turns doubled braces into single ones and {0} into the topic's id. Six lessons on six days
  // in a row lead up to the dossier's date; n is appended as a single digit, so it cannot go past
  // 9.
  db.run_script(fmt::format(R"sql(
      UPDATE mastery SET teacher_notes = 'mixes up 2>&1' WHERE state = 'struggling';
      UPDATE mastery SET next_review_date = '2024-02-06' WHERE state = 'maintenance';
      UPDATE concepts SET brief_json = '{{"related_concepts": ["bs-status"]}}' WHERE id = {0};
      INSERT INTO profile VALUES ('learning_notes', 'Likes examples.');
      WITH days(n) AS (VALUES (1), (2), (3), (4), (5), (6))
      INSERT INTO classroom_sessions(id, subject_id, session_date, status, title, payload_json,
                                     prompt_version, started_at)
      SELECT n, 'linux-bash', '2024-02-0' || n, 'completed', 'Lesson ' || n,
             '{{"concept_id": {0}}}', 'v1', n FROM days;
      INSERT INTO classroom_exit_attempts(session_id, concept_id, question_id, section,
                                          learning_objective, misconception, correct, attempted_at)
      VALUES (1, {0}, 1, 'Old', 'Order', '', 0, '1'), (2, {0}, 1, '', ' ', '', 0, '2'),
             (3, {0}, 1, ' Streams ', 'Order', 'Right to left', 0, '3'),
             (4, {0}, 1, '', 'Known', '', 1, '4');
      INSERT INTO exercise_drafts(classroom_session_id, completed, reflection, updated_at)
      VALUES (1, 1, 'Order matters.', '1'), (2, 1, ' ', '2'), (3, 0, 'Unfinished.', '3');)sql",
                            topic));

  // Six completed lessons make this day 7, and the five newest are listed. The miss in session 1
  // shares its objective with the one in session 3 and is not repeated; a blank objective gets a
  // fixed phrase, and the correct answer is absent. Two exercises count as completed, but the one
  // with a blank reflection adds no evidence line.
  EXPECT_EQ(build_dossier(db, "2024-02-06", "linux-bash"),
            "Focus track: Linux Bash. Day 7 of teaching this student in this track. Current "
            "streak: 6 day(s).\n"
            "MILESTONE SESSION: the exercise must integrate at least two named earlier concepts or "
            "artifacts and produce cumulative evidence for the 30-day outcome."
            R"(
MASTERED (1): lb-navigation
TRANSFERABLE CROSS-TRACK MASTERY: bs-status (mastered in Bash Scripting)
STRUGGLING (1): lb-streams (struggling, score 42%, notes: "mixes up 2>&1")
RECENT EXIT-CHECK MISCONCEPTIONS:
  2024-02-03 lb-streams: Streams: Order; misconception: Right to left
  2024-02-02 lb-streams: unspecified learning objective
PRACTICING (1): lb-quoting
INTRODUCED, NOT YET QUIZZED (1): lb-help
DUE FOR REVIEW (1): lb-navigation
RECENT COURSES:
  2024-02-06: Lesson 6
  2024-02-05: Lesson 5
  2024-02-04: Lesson 4
  2024-02-03: Lesson 3
  2024-02-02: Lesson 2
PRACTICAL WORK: 2 exercise(s) completed with evidence.
RECENT PRACTICE EVIDENCE:
  2024-02-01 lb-streams: Order matters.
PROFILE NOTES: Likes examples.
)");
}

}  // namespace
}  // namespace reva::mastery
