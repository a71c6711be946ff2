#include "domain/mastery/mastery.hpp"
#include "subjects/engineering/chat.hpp"
#include "subjects/engineering/earlier.hpp"
#include "subjects/engineering/exercise.hpp"
#include "subjects/engineering_class.hpp"
#include "subjects/work.hpp"
#include "support/desk.hpp"

namespace reva::subjects::engineering {
namespace {

using domain::sessions::Stage;
using domain::sessions::Status;
using test::error_of;
using testing::HasSubstr;
using testing::Not;

TEST(StoredQuestions, NeedFiveChecksWithOneRightChoiceEach) {
  const generator::ExitCheck sound{.choices = {"a", " b ", "c"}, .correct_answer = "b\n"};
  generator::GeneratedCourse course{.exit_questions = {5, sound}};
  const auto refusal = [&] { return error_of([&] { classroom::stored_questions(course); }); };
  const auto last = classroom::stored_questions(course).back();
  EXPECT_EQ(last.id, 5);
  EXPECT_EQ(last.correct_index, 1);

  course.exit_questions.pop_back();
  EXPECT_EQ(refusal(), "classroom course produced 4 validated checks; expected 5");
  course.exit_questions[2].choices.push_back("b");
  EXPECT_EQ(refusal(), "classroom course check 3 has an ambiguous correct answer");
  course.exit_questions[1].correct_answer = "B";
  EXPECT_EQ(refusal(), "classroom course check 2 has no matching correct answer");
}

class Check : public EngineeringClass {
 protected:
  std::string refusal(const DisplayedCheck& check) {
    return error_of([&] { submit(db, check, "", today, now); });
  }
};

TEST_F(Check, ASubmissionRecordsEverythingOnce) {
  const Session session = started();
  const auto before = view(db, session.id, now).value();
  EXPECT_THAT(json::write(before), Not(HasSubstr("The sun rises there.")));

  const auto result = submit(db, answer(session, {1, 1, 3, 1, 1}), " Clearer now.\n", today, now);
  EXPECT_EQ(result.score, 0.8);
  EXPECT_TRUE(result.passed);
  EXPECT_THAT(db.all<std::string>("SELECT misconception FROM classroom_exit_attempts"),
              testing::ElementsAre(
                  "", "", "Selected “west” instead of “east”. The sun rises there.", "", ""));

  const auto repeated = submit(db, {session.id, "any round", 99}, "", today, now);
  EXPECT_TRUE(json::same(repeated, result));
  EXPECT_EQ(mastery::get(db, selection(session).concept_id).encounters, 1);

  const auto after = view(db, session.id, now).value();
  EXPECT_EQ(after.status, classroom::LessonStatus::Completed);
  EXPECT_EQ(after.session_index, before.session_index);
  EXPECT_TRUE(after.check->submitted);
  EXPECT_TRUE(json::same(*after.outcome, result));
  EXPECT_EQ(after.checkpoint->body.work.at("reflection"), "Clearer now.");
  EXPECT_FALSE(submit(db, answer(started(), {1, 1, 1, 0, 0}), "", today, now).passed);
}

TEST_F(Check, AFinishedLessonKeepsItsNumberOnceMoreAreDone) {
  const Session first = started();
  const auto number = view(db, first.id, now).value().session_index;
  submit(db, answer(first, {1, 1, 3, 1, 1}), "", today, now);
  const Session second = started();
  submit(db, answer(second, {1, 1, 3, 1, 1}), "", today, now);

  EXPECT_EQ(view(db, first.id, now)->session_index, number);
  EXPECT_EQ(view(db, second.id, now)->session_index, number + 1);
  EXPECT_THAT(view(db, first.id, now)->why_now,
              testing::StartsWith(fmt::format("Session {} ", number)));
}

TEST_F(Check, OnlyTheDisplayedAnswersOfAnActiveLessonAreGraded) {
  const Session skipped = started();
  const auto foreign = answer(skipped, {1, 1, 1, 1, 1});
  skip(db, skipped.id, now);
  EXPECT_EQ(refusal(foreign), "This lesson was skipped; its check was not graded.");

  const Session session = started();
  auto check = answer(session, {1, 1, 1, 1, 1});
  EXPECT_EQ(refusal({session.id, foreign.round_id, 5}),
            "This knowledge check belongs to another lesson.");
  EXPECT_EQ(error_of([&] { save_answer(db, check, 7, 0, now); }),
            "Question does not belong to the displayed knowledge check.");
  EXPECT_EQ(error_of([&] { save_answer(db, check, 1, 4, now); }),
            "Choose one of the displayed answers.");

  const auto cleared = save_answer(db, check, 5, std::nullopt, now);
  EXPECT_EQ(refusal(check), "Your saved answers changed. Review them, then submit again.");
  check.expected_revision = cleared.revision;
  EXPECT_EQ(refusal(check), "Answer every knowledge check before submitting.");
  pause(db, session.id, now);
  EXPECT_EQ(refusal(check), "Resume this lesson before submitting its knowledge check.");
  EXPECT_EQ(test::count(db, "classroom_exit_attempts"), 0);
}

TEST_F(Check, AQuestionWithoutItsOwnAnswerIsRefusedAndNothingIsStored) {
  const Session session = planned();
  auto lesson = lesson_on(selection(session).concept_id);
  lesson.questions[3].correct_index = 4;
  activate(db, ready(session, lesson).id, now);

  EXPECT_THAT(refusal(answer(session, {1, 1, 1, 1, 1})), HasSubstr("Question 4 is damaged"));
  EXPECT_EQ(reread(session).checkpoint.revision, 0);
  EXPECT_EQ(test::count(db, "classroom_exit_attempts"), 0);
}

TEST_F(Check, AFailureToFinishKeepsTheReflectionAndNothingElse) {
  const Session session = started();
  const auto check = answer(session, {1, 1, 1, 1, 1});
  db.run_script(R"sql(CREATE TEMP TRIGGER full BEFORE INSERT ON study_results
                      BEGIN SELECT RAISE(ABORT, 'disk full'); END)sql");
  EXPECT_THAT(error_of([&] { submit(db, check, "Kept.", today, now); }), HasSubstr("disk full"));
  EXPECT_EQ(reread(session).checkpoint.body.work.at("reflection"), "Kept.");
  EXPECT_EQ(test::count(db, "mastery"), 0);

  db.run_script("DROP TRIGGER full");
  EXPECT_TRUE(submit(db, check, "Kept.", today, now).passed);
  EXPECT_EQ(test::count(db, "classroom_exit_attempts"), 5);
}

using Lesson = EngineeringClass;

TEST_F(Lesson, OpensOnlyBetweenItsPreparationAndItsEnd) {
  const Session session = planned();
  EXPECT_FALSE(view(db, "study-unknown", now));
  EXPECT_FALSE(view(db, session.id, now));
  EXPECT_EQ(error_of([&] { activate(db, session.id, now); }), "This lesson is not prepared yet.");

  ready(session, lesson_on(selection(session).concept_id));
  EXPECT_EQ(pause(db, session.id, now).status, Status::Ready);
  const auto active = activate(db, session.id, now);
  EXPECT_EQ(activate(db, session.id, now).revision, active.revision);
  const auto skipped = skip(db, session.id, now);
  EXPECT_EQ(skip(db, session.id, now).revision, skipped.revision);

  EXPECT_EQ(error_of([&] { activate(db, session.id, now); }), "This lesson is finished.");
  EXPECT_FALSE(view(db, session.id, now)->outcome);
  EXPECT_THAT(chat_context(db, session.id).exercise, HasSubstr(R"("instructions": "Go east.")"));
}

TEST_F(Lesson, WorkIsMergedKeyByKey) {
  const auto id = started().id;
  save_exercise_work(db, id, {.draft = " ls -l "}, now);
  save_exercise_work(db, id, {.completion = {{true, " It listed them all. "}}}, now);
  const auto exercise = exercise_view(db, id).value();
  EXPECT_EQ(exercise.draft, " ls -l ");
  EXPECT_TRUE(exercise.completed);
  EXPECT_EQ(exercise.reflection, "It listed them all.");

  const WorkPatch patch{.stage = Stage::Check,
                        .work = {{"exercise_draft", nullptr}, {"exercise_completed", "yes"}}};
  EXPECT_THAT(error_of([&] { patch_work(db, id, 1, patch, now); }),
              HasSubstr("Saved work changed"));
  EXPECT_EQ(patch_work(db, id, 2, patch, now).body.work.size(), 2);
  EXPECT_FALSE(exercise_view(db, id)->completed);
  EXPECT_EQ(error_of([&] { patch_work(db, id, 3, {.stage = Stage::Feedback}, now); }),
            "Feedback is reached by submitting the knowledge check.");
}

class EarlierLesson : public EngineeringClass {
 protected:
  std::int64_t keep(const classroom::StoredEngineeringLesson& content) {
    Json payload = json::to_value(content);
    payload.erase("level");
    db.run(R"sql(
        INSERT INTO classroom_sessions
          (subject_id, session_date, title, payload_json, agent_used, prompt_version, started_at)
        VALUES (?1, ?2, 'Kept', ?3, 'codex', 'v0', ?2))sql",
           course, today, json::write(payload));
    return db.last_insert_id();
  }

  std::string refusal(std::int64_t id, std::vector<std::uint64_t> answers) {
    return error_of([&] { classroom::submit_engineering_session(db, {id, answers}, today); });
  }

  classroom::StoredEngineeringLesson lesson = lesson_on(test::concept_id(db, "lb-navigation"));
};

TEST_F(EarlierLesson, IsShownAndCompletedOnce) {
  keep(lesson);
  const auto id = keep(lesson);
  const auto shown = classroom::active_engineering_for(db, course).value();
  EXPECT_EQ(shown.session_id, std::to_string(id));
  EXPECT_EQ(shown.lifecycle, "in_progress");
  EXPECT_EQ(shown.level, "standard");
  EXPECT_EQ(shown.agent_used, "codex");
  EXPECT_THAT(shown.prerequisites,
              testing::ElementsAre("The terminal, the shell and command execution"));
  db::save_exercise_draft(db, {.classroom_session_id = id}, "cd east");
  EXPECT_EQ(classroom::classroom_exercise(db, id)->draft, "cd east");

  const auto result =
      classroom::submit_engineering_session(db, {id, {1, 1, 1, 0, 2}, " Hm "}, today);
  EXPECT_EQ(result.score, 0.6);
  EXPECT_EQ(db.one<std::string>("SELECT response_json FROM classroom_sessions WHERE id = ?1", id),
            R"({"answers":[1,1,1,0,2],"reflection":"Hm"})");
  EXPECT_EQ(test::count(db, fmt::format("classroom_exit_attempts WHERE session_id = {}", id)), 5);
  EXPECT_EQ(mastery::get(db, lesson.concept_id).state, mastery::State::Practicing);
  EXPECT_EQ(refusal(id, {1, 1, 1, 1, 1}), "this classroom session is already finished");
}

TEST_F(EarlierLesson, IsCompletedThroughTheDeskWhichTellsTheScreens) {
  const auto id = keep(lesson);
  test::Desk desk;
  desk.take_events("classroom:state");
  const Json input{{"input", {{"session_id", id}, {"answers", {1, 1, 1, 0, 2}}}}};
  const Json result = desk.call("submit_classroom_engineering_session", input);
  EXPECT_EQ(result["score"], 0.6);
  EXPECT_EQ(result["session_id"], std::to_string(id));
  EXPECT_THAT(desk.take_events("classroom:state"), testing::Contains(result))
      << "the screens are told";
  EXPECT_EQ(desk.rejection("submit_classroom_engineering_session", input),
            "this classroom session is already finished");
}

TEST_F(EarlierLesson, ARefusedSubmissionStoresNothing) {
  EXPECT_EQ(refusal(keep(lesson), {1, 1, 1, 1}), "answer every classroom knowledge check");
  EXPECT_EQ(refusal(keep(lesson), {1, 4, 1, 1, 1}), "answer 2 is invalid");
  lesson.questions[4].id = 1;
  EXPECT_THAT(refusal(keep(lesson), {1, 1, 1, 1, 1}), HasSubstr("UNIQUE"));
  lesson.questions.clear();
  EXPECT_EQ(refusal(keep(lesson), {}), "this classroom lesson has no knowledge check to grade");
  EXPECT_EQ(test::count(db, "classroom_exit_attempts"), 0);
}

}  // namespace
}  // namespace reva::subjects::engineering
