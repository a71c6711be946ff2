/*
 * Checks what the learner sees of a language programme and which changes to its settings are
 * taken. The view is worked out from the programme row, unit progress and skill averages for a
 * given day, so the tests alter those rows and ask again. Settings are judged by the message
 * thrown, and then by the row that was stored.
 */
#include "domain/languages/program.hpp"

#include "base/lists.hpp"
#include "domain/languages/settings.hpp"
#include "domain/languages/view.hpp"
#include "language/programs.hpp"

namespace reva::language {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class ProgramView : public Programs {
 protected:
  LanguageProgramView view(std::string_view today = first_day) {
    return program_view(db, "german", today);
  }
  // Builds a new view at each call, so changes made to the database in between show up.
  std::vector<bool> reached() { return lists::map(view().milestones, &MilestoneView::reached); }
};

TEST_F(ProgramView, PaceWeighsEvidenceAgainstTimeAndMinutesAgainstTheTarget) {
  const auto fresh = view();
  // Ninety days after the first day, one for each of the 90 steps.
  EXPECT_EQ(fresh.target_date, "2026-05-30");
  EXPECT_EQ(fresh.total_required_steps, 90);
  EXPECT_EQ(fresh.pace_status, PaceStatus::CommitmentGap);
  EXPECT_THAT(fresh.pace_message, HasSubstr("The A2 timeline needs roughly 700 total"));
  EXPECT_THAT(fresh.pace_message, HasSubstr("you configured 210."));

  db.run("UPDATE language_programs SET weekly_minutes = 700");
  // A day before the start is not behind. With no step done, seven days after the start still
  // count as on track and the eighth does not.
  EXPECT_EQ(view("2026-02-01").pace_status, PaceStatus::OnTrack);
  EXPECT_EQ(view("2026-03-08").pace_status, PaceStatus::OnTrack);
  EXPECT_EQ(view("2026-03-09").pace_status, PaceStatus::Behind);
  finish_units(german("A1"));
  EXPECT_EQ(view("2026-03-31").pace_status, PaceStatus::OnTrack);

  // A week of daily sessions sets a floor: 7 * 120 = 840 minutes, above the 700 recommended
  // before.
  db.run("UPDATE language_programs SET session_minutes = 120");
  EXPECT_EQ(view().recommended_weekly_minutes, 840);
  db.run("UPDATE language_programs SET start_level = 'B1'");
  EXPECT_EQ(view().total_required_steps, 180) << "a start above the target counts only itself";
}

TEST_F(ProgramView, AMilestoneNeedsItsStepsAndEitherSkillsOrALaterLevel) {
  EXPECT_THAT(lists::map(view().milestones, &MilestoneView::target_date),
              ElementsAre("2026-03-31", "2026-05-30", "2026-11-26", "2027-08-23"));
  // Nine passes count as three steps, since a unit of A1 adds no more than its three planned
  // sessions.
  set_progress(german("A1").units[0], 9);
  EXPECT_EQ(view().completed_steps, 3);

  finish_units(german("A1"));
  finish_units(german("A2"));
  // The steps of A1 and A2 are done, but no skill has evidence and the current level is still A1.
  EXPECT_THAT(reached(), ElementsAre(false, false, false, false));
  db.run("UPDATE language_programs SET current_level = 'A2'");
  EXPECT_THAT(reached(), ElementsAre(true, false, false, false));
  set_skills(0.6);
  EXPECT_THAT(reached(), ElementsAre(true, true, false, false));
  EXPECT_EQ(view().skills.back().label, "Vocabulary Pragmatics");
}

class Settings : public Programs {
 protected:
  std::string configure(std::string start, std::string target, std::int64_t weekly = 210,
                        std::int64_t session = 30, bool enabled = true) {
    return test::error_of([&] {
      // Dated a month after the first day, so the stored start date tells whether a change
      // restarted the programme.
      configure_program(db, {"german", start, target, weekly, session, enabled}, "2026-04-01");
    });
  }

  const std::string accepted = "(nothing thrown)";
};

TEST_F(Settings, BeforeStudyBeginsTheStartCanMove) {
  EXPECT_THAT(configure("a1", "A2"), HasSubstr("must be A1, A2, B1, or B2"));
  EXPECT_THAT(configure("B1", "A2"), HasSubstr("below the starting level"));
  for (const int weekly : {9, 10081}) {
    EXPECT_THAT(configure("A1", "A2", weekly), HasSubstr("between 10 and 10080 minutes"));
  }
  for (const int session : {9, 481}) {
    EXPECT_THAT(configure("A1", "A2", 210, session), HasSubstr("between 10 and 480 minutes"));
  }
  // The limits themselves are accepted: 10080 minutes a week and 10 a session.
  EXPECT_EQ(configure("B1", "B2", 10080, 10), accepted);
  EXPECT_EQ(json::write(program_row(db, "german")),
            json::write(ProgramRow{"german", true, "B1", "B1", "B2", "2026-04-01", 10080, 10}));
}

TEST_F(Settings, AnOpenLessonOfAnEarlierVersionHoldsTheProgramme) {
  add_legacy_session("{}");
  finish_units(german("A1"));
  set_skills(0.9);
  EXPECT_THAT(configure("A1", "A2", 210, 30, false), HasSubstr("finish the active language"));
  EXPECT_THAT(configure("A2", "A2"), HasSubstr("cannot change after study begins"));
  EXPECT_EQ(configure("A1", "B1"), accepted);
  // Finished units and strong skills do not raise the level when settings are saved.
  EXPECT_EQ(program_row(db, "german").current_level, "A1");
  EXPECT_EQ(program_row(db, "german").start_date, first_day);
}

}  // namespace
}  // namespace reva::language
