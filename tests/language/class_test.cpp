/*
 * Takes a German class through the desk's commands, from enrolment to graded lesson, and checks
 * the replies against what the database holds. `start` yields a lesson, `answer` saves its choices
 * one by one and builds the submission, and `submit` has it graded. The tests also work on the
 * desk's database directly through `db`, so a trigger planted there makes the desk's own write
 * fail. With no agent the lesson is the curated one; the tutored tests script an agent's answer
 * before they start a lesson.
 */
#include "domain/languages/program.hpp"
#include "domain/languages/settings.hpp"
#include "domain/sessions/leases.hpp"
#include "language/planning.hpp"
#include "language/programs.hpp"
#include "portability/profile.hpp"
#include "support/database.hpp"
#include "support/enrolment.hpp"
#include "support/sandbox.hpp"
#include "support/timetable.hpp"
#include "support/tutor.hpp"

namespace reva::language {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

/// A learner with a German class, who studies through the desk's commands.
class GermanClass : public Programs {
 protected:
  void enrol(std::string_view choices = "{}") {
    test::enrol(desk, "german", choices);
    test::add_study_time(db, "german", "09:00");
  }

  Json start() {
    return desk.call("start_classroom_session", {{"subjectId", "german"}}).at("lesson");
  }

  // Reads the lesson as kept, with the right choices that the desk's reply leaves out; `answer`
  // depends on them.
  domain::sessions::PreparedLesson stored(const Json& lesson) {
    return domain::sessions::lesson(db, *json::text_at(lesson, "/session_id")).value().content;
  }

  /// Answers the first `correct` questions rightly and the others wrongly. Returns the arguments
  /// of a submission with all the other work done.
  Json answer(const Json& lesson, std::uint64_t correct = 5) {
    const Json check{{"sessionId", lesson["session_id"]}, {"roundId", lesson["check"]["round_id"]}};
    Json saved = lesson["check"];
    for (const auto& question : json::from_value<StoredLesson>(stored(lesson).body).questions) {
      // A wrong choice is the index after the right one, wrapped to stay within four options: with
      // `correct` at 2, question 3 with right index 3 sends (3 + 1) % 4 = 0, a valid choice that
      // is still wrong.
      Json args{{"expectedRevision", saved["revision"]},
                {"questionId", question.id},
                {"choice", (question.correct_index + (question.id > correct ? 1 : 0)) % 4}};
      args.update(check);
      // Each reply carries the revision that the next save must name, and the last one goes into
      // the submission, so the saves can't be reordered.
      saved = desk.call("save_class_check_answer", args);
    }
    // The leading space and the confidence of 9 are there on purpose: the kept lesson is expected
    // to show the text trimmed and the confidence as 5.
    Json submission{{"expectedRevision", saved["revision"]},
                    {"input",
                     {{"writing_response", " " + twelve_words},
                      {"speaking_completed", true},
                      {"listened", true},
                      {"confidence", 9}}}};
    submission.update(check);
    return submission;
  }

  Json submit(const Json& submission) {
    return desk.call("submit_class_language_check", submission);
  }

  test::Desk desk;
};

TEST_F(GermanClass, ALearnerWithNoAgentAdvancesFromA1ToA2) {
  enrol();
  EXPECT_EQ(submit(answer(start(), 2))["passed"], false);

  // The failed check above completes no step, so the first pass makes the total 1. The level to
  // advance to stays null until the thirtieth pass.
  for (int step = 1; step <= 30; ++step) {
    const Json lesson = start();
    ASSERT_EQ(lesson["level"], "A1");
    ASSERT_EQ(stored(lesson).provenance["source"], "curated");
    const Json result = submit(answer(lesson));
    ASSERT_EQ(result["progress"]["total_completed_steps"], step);
    ASSERT_EQ(result["level_advanced_to"], step == 30 ? Json("A2") : Json());
  }

  // After a restart the next lesson can only follow from what was stored, not from anything the
  // desk held in memory.
  desk.restart();
  const Json next = start();
  EXPECT_EQ(next["level"], "A2");
  EXPECT_EQ(next["unit_slug"], german("A2").units[0].slug);
  EXPECT_EQ(next["phase"], 1);
}

TEST_F(GermanClass, ASubmissionCountsOnceAndIsKeptWithItsLesson) {
  enrol();
  const Json lesson = start();
  EXPECT_THAT(json::write(lesson), Not(HasSubstr("correct_index")));
  const Json submission = answer(lesson, 4);

  // Fails the submission at the insert of its result. No skill score may remain without that
  // result, and the same submission must still be accepted once the trigger is gone.
  db.run_script(
      "CREATE TRIGGER fault BEFORE INSERT ON study_results "
      "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  EXPECT_THAT(desk.rejection("submit_class_language_check", submission), HasSubstr("disk full"));
  EXPECT_EQ(test::count(db, "language_skill_scores"), 0);
  db.run_script("DROP TRIGGER fault");

  const Json result = submit(submission);
  // Four right answers leave question 5 wrong, which is index 4 here.
  EXPECT_EQ(result["corrections"][4]["correct"], false);
  EXPECT_FALSE(result.contains("requirement"));
  // Sending the submission again returns the first result instead of grading anew, so the unit's
  // encounters stay at 1.
  EXPECT_EQ(submit(submission), result);
  EXPECT_EQ(db.one<int>("SELECT encounters FROM language_unit_progress"), 1);

  const Json past = desk.call("open_past_lesson", {{"sessionId", lesson["session_id"]}})["lesson"];
  EXPECT_EQ(past["outcome"], result);
  EXPECT_EQ(past["check"]["submitted"], true);
  EXPECT_EQ(past["checkpoint"]["body"]["work"]["writing_response"], twelve_words);
  EXPECT_EQ(past["checkpoint"]["body"]["work"]["confidence"], 5);

  // The lesson, its check and its result read as this desk reads them on a fresh desk too.
  namespace portability = domain::portability;
  auto fresh = test::seeded_database(test::sandbox() / "fresh.db");
  const auto now = time::now();
  EXPECT_EQ(portability::trial(fresh, portability::export_text(db, "0.3.0", now).text, now),
            std::nullopt);
}

TEST_F(GermanClass, ClassLessonsProtectProgressFromTheSettings) {
  enrol(R"({"goal": {"target_level": "A1"}})");
  finish_units(german("A1"));
  set_skills(0.9);
  // The goal of A1 holds the level there, though the level's units are finished and the skills
  // stand at 0.9.
  EXPECT_EQ(submit(answer(start()))["current_level"], "A1");
  const auto began = program_row(db, "german").start_date;
  // Passes a start date far in the future, which must not replace the date on which the program
  // began.
  const auto aim_for = [&](std::string level) {
    configure_program(db, {"german", "A1", level, 210, 30, true}, "2099-01-01");
  };

  // Raising the target releases the advance already earned, so the level becomes A2 at once. From
  // then on a target of A1 lies below it and is refused.
  aim_for("B1");
  EXPECT_EQ(program_row(db, "german").current_level, "A2");
  EXPECT_EQ(program_row(db, "german").start_date, began);
  EXPECT_EQ(test::error_of([&] { aim_for("A1"); }),
            "target level cannot be below the demonstrated current level");
}

TEST_F(GermanClass, ARefusedPublicationCanBeTriedAgainAtOnce) {
  enrol();
  db.run_script(
      "CREATE TRIGGER fault BEFORE INSERT ON lesson_versions "
      "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  // The failed start must leave nothing behind that blocks the next one.
  EXPECT_THAT(test::error_of([&] { start(); }), HasSubstr("disk full"));
  db.run_script("DROP TRIGGER fault");
  EXPECT_EQ(start()["lifecycle"], "active");
}

class TutoredClass : public GermanClass {
 protected:
  // The base class has started its desk before `tutor` is constructed, hence the second start
  // here. The new title tells the agent's lesson from the curated one.
  TutoredClass() {
    // The desk looks for its agents when it starts.
    desk.restart();
    enrol();
    rewrite.title = "Der erste Tag im Kurs";
  }

  test::Tutor tutor;
  const StoredLesson curated = build_lesson("german", "A1", german("A1").units[0], 1);
  // Initialised from `curated`, so it must stay declared after it.
  StoredLesson rewrite = curated;
};

TEST_F(TutoredClass, TheAgentsLessonIsPublishedWithTheCuratedObjectiveAndChecks) {
  // Neither change may reach the learner: the objective and all the questions are expected back
  // from the curated lesson, while the title is the agent's.
  rewrite.can_do = "I can do something else.";
  rewrite.questions.resize(1);
  tutor.answer("language-lesson", json::write(rewrite));

  const auto [title, body, provenance] = stored(start());
  EXPECT_EQ(title, rewrite.title);
  EXPECT_EQ(provenance["source"], "claude");
  EXPECT_EQ(provenance["unit_slug"], german("A1").units[0].slug);
  EXPECT_EQ(body["can_do"], curated.can_do);
  EXPECT_EQ(body["questions"], json::to_value(curated.questions));
  EXPECT_EQ(body["path"]["class_id"], db.one<std::string>("SELECT id FROM classes"));

  // A second start finds the lesson already published, so the agent has been prompted just once.
  start();
  EXPECT_THAT(tutor.prompts("language-lesson"),
              ElementsAre(HasSubstr("CURATED_LESSON:\n" + json::pretty(curated))));
}

TEST_F(TutoredClass, AMalformedAnswerIsRepaired) {
  // The JSON breaks off inside the title, so a second agent task, `json-repair`, is asked for a
  // whole one.
  tutor.answer("language-lesson", R"({"title": "Der erste)");
  tutor.answer("json-repair", json::write(rewrite));
  EXPECT_EQ(stored(start()).provenance["source"], "claude");
}

TEST_F(TutoredClass, AnAnswerThatCannotBeUsedLeavesTheCuratedLesson) {
  // Expects the curated text with a record of the agent that was tried. Skipping the lesson at the
  // end makes the next call prepare a new one, which asks the agent again.
  const auto expect_curated_lesson = [&] {
    const Json lesson = start();
    const auto [title, body, provenance] = stored(lesson);
    EXPECT_EQ(provenance["source"], "curated");
    EXPECT_THAT(json::write(provenance["runner"]), HasSubstr("claude"));
    EXPECT_EQ(title, curated.title);
    EXPECT_TRUE(body["path"].is_object());
    desk.call("skip_class_lesson", {{"sessionId", lesson["session_id"]}});
  };

  rewrite.title = " ";
  tutor.answer("language-lesson", json::write(rewrite));
  expect_curated_lesson();

  tutor.answer("language-lesson", "No JSON.");
  tutor.answer("json-repair", "Still none.");
  expect_curated_lesson();

  tutor.fail("language-lesson", "The model is overloaded.");
  expect_curated_lesson();

  // Only the answer that was no JSON led to a repair; the blank title and the failed run fell back
  // to the curated lesson directly.
  EXPECT_THAT(tutor.calls(),
              ElementsAre("language-lesson", "language-lesson", "json-repair", "language-lesson"));
}

}  // namespace
}  // namespace reva::language
