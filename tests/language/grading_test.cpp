/*
 * Checks what one finished lesson changes: its pass and score, the unit's stored passes and review
 * date, the moving average behind a skill, and the learner's level. The fixture turns a phase, a
 * number of right answers and some practice work into a completion on a new database, and the
 * tests then read the outcome or the tables. Lessons within a test build on the rows left by the
 * ones before, so their order matters.
 */
#include "language/grading.hpp"

#include "base/lists.hpp"
#include "language/programs.hpp"

namespace reva::language {
namespace {

class Grading : public Programs {
 protected:
  /// Grades five reading checks of the level's first unit, of which the first `correct` are right.
  LanguageOutcome grade(std::int64_t phase, int correct, Production work = {},
                        std::string level = "A1") {
    // Calls for the same level land on the same unit, so they update one progress row.
    SessionEvidence evidence{"german", level, german(level).units[0].slug, phase, {}, work};
    for (int check = 0; check < 5; ++check)
      evidence.results.push_back({"reading", check < correct});
    return project_completion(db, evidence, first_day);
  }

  double skill(std::string_view id) {
    const auto skills = skills_for(db, "german");
    return lists::find(skills, id, &SkillScoreView::id)->score;
  }

  std::pair<int, std::string> passes_and_review() {
    return db.one<std::pair<int, std::string>>(
        "SELECT phase_completed, next_review_date FROM language_unit_progress");
  }

  const Production everything{twelve_words, true, true, 5};
};

TEST_F(Grading, EachKindOfPassAsksForItsOwnWork) {
  struct Case {
    std::int64_t phase;
    int correct;
    Production work;
    bool passed;
    double score;
    std::string requirement = "none";
  };
  // The checks carry 0.8 of the score, so three of five give 0.6 * 0.8 = 0.48. Dropping "Hallo, "
  // with substr(7) leaves eleven words, one short of what phase 5 asks. Three right answers pass
  // phase 1 but not phase 14.
  const std::vector<Case> cases{
      {1, 3, {}, true, 0.48},
      {8, 2, {}, false, 0.32},
      {4, 5, {twelve_words, true, false, 9}, false, 1.0, "Play the model exchange"},
      {4, 3, {.listened = true}, true, 0.48},
      {5, 5, {twelve_words.substr(7)}, false, 0.835, "Write at least 12 words"},
      {5, 2, {twelve_words, false, false, 0}, false, 0.38},
      {6, 5, {twelve_words}, false, 0.86, "Say the speaking task aloud"},
      {6, 3, {.speaking_completed = true}, true, 0.58},
      {7, 4, {twelve_words}, true, 0.7},
      {14, 3, {twelve_words}, false, 0.54, "Integrated retrieval counts from four"},
      {0, 5, {}, false, 0.8, "Answer at least four of five"},
  };
  for (const auto& [phase, correct, work, passed, score, requirement] : cases) {
    SCOPED_TRACE(fmt::format("phase {} with {} correct", phase, correct));
    const auto outcome = grade(phase, correct, work);
    EXPECT_EQ(outcome.passed, passed);
    EXPECT_NEAR(outcome.score, score, 1e-9);
    EXPECT_THAT(outcome.requirement.value_or("none"), testing::StartsWith(requirement));
  }
}

TEST_F(Grading, PassesOnlyGrowAndTheScoreSetsTheReview) {
  grade(2, 3);
  EXPECT_EQ(passes_and_review(), std::pair(2, std::string{"2026-03-04"}));
  grade(3, 2);
  EXPECT_EQ(passes_and_review(), std::pair(2, std::string{"2026-03-02"}));
  // A failed lesson leaves the count at 2 and brings the review to the next day. This pass of
  // phase 5 then raises the count by one, to 3, and does not jump to 5.
  grade(5, 5, everything);
  EXPECT_EQ(passes_and_review(), std::pair(3, std::string{"2026-03-08"}));
}

TEST_F(Grading, SkillsAreMovingAveragesOfTheEvidenceInOrder) {
  const std::vector<CheckResult> results{
      {"grammar", true}, {"grammar", false}, {"grammar", true}, {"juggling", true}};
  project_completion(db, {"german", "A1", "any-unit", 1, results, everything}, first_day);
  // The first result sets the average and later ones weigh 0.35: 1, then 0.65, then 0.65 * 0.65 +
  // 0.35 = 0.7725. Another order would give another number.
  EXPECT_DOUBLE_EQ(skill("grammar"), 0.7725);
  EXPECT_DOUBLE_EQ(skill("listening"), 0.75);
  EXPECT_DOUBLE_EQ(skill("spoken_production"), 1.0);
  EXPECT_DOUBLE_EQ(skill("spoken_interaction"), 0.9);
  EXPECT_FALSE(db.exists("SELECT 1 FROM language_skill_scores WHERE strand = 'juggling'"));
  grade(1, 5);
  EXPECT_DOUBLE_EQ(skill("writing"), 0.65);
}

TEST_F(Grading, WorkAtTheLowestPassingMarkStaysAtThatMark) {
  // Repeated averaging of equal marks can round to just under 0.6, which would count as a weak
  // strand.
  for (int lesson = 0; lesson < 40; ++lesson) grade(1, 5, {twelve_words});
  EXPECT_GE(skill("writing"), 0.6);
}

TEST_F(Grading, ALevelAdvancesOnCompleteEvidenceAndStopsAtTheTarget) {
  set_skills(0.9);
  EXPECT_EQ(grade(1, 5, everything).current_level, "A1") << "units are left";
  finish_units(german("A1"));
  // A2 is finished ahead of time, so that in the last case the target is what stops the advance
  // and not units left to do.
  finish_units(german("A2"));
  EXPECT_EQ(grade(1, 5, everything, "A2").current_level, "A1") << "a lesson of another level";
  EXPECT_EQ(grade(4, 5, {twelve_words}).current_level, "A1") << "a failed lesson";
  db.run("DELETE FROM language_skill_scores WHERE strand = 'grammar'");
  EXPECT_EQ(grade(1, 5, everything).current_level, "A1") << "a strand without evidence";
  // This also puts back the grammar row deleted above, leaving low averages as the one obstacle.
  set_skills(0.59);
  EXPECT_EQ(grade(1, 5, everything).current_level, "A1") << "a weak strand";

  set_skills(0.6);
  EXPECT_EQ(grade(1, 5, everything).level_advanced_to, "A2");
  const auto at_target = grade(1, 5, everything, "A2");
  EXPECT_EQ(at_target.level_advanced_to, std::nullopt);
  EXPECT_EQ(at_target.current_level, "A2");
}

}  // namespace
}  // namespace reva::language
