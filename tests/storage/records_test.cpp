#include <gmock/gmock.h>

#include "base/text.hpp"
#include "data.hpp"
#include "storage/config.hpp"
#include "storage/exercises.hpp"
#include "storage/legacy_lessons.hpp"
#include "storage/streak.hpp"
#include "support/database.hpp"

namespace reva::db {
namespace {

class Records : public test::WithDatabase {
 protected:
  Records() {
    test::load(db, "history.sql");
    db.run_script(R"sql(
      INSERT INTO courses VALUES (4, '2025-01-06', 1, '# CAP', '[]', 'claude', 't');
      INSERT INTO classroom_sessions
        (id, subject_id, session_date, title, payload_json, prompt_version, started_at)
      VALUES (4, 'typescript', '2025-03-02', 'Unions', '{}', 'v1', 't'))sql");
  }
};

TEST_F(Records, ASettingIsAbsentEmptyOrItsLastValue) {
  EXPECT_EQ(get_config(db, "codex_bin"), std::nullopt);
  for (const std::string_view value : {"", "true", "1"}) {
    set_config(db, "codex_bin", value);
    EXPECT_EQ(get_config(db, "codex_bin"), value);
    EXPECT_EQ(config_flag(db, "codex_bin"), value == "1");
  }
  remove_config(db, "codex_bin");
  EXPECT_EQ(get_config(db, "codex_bin"), std::nullopt);
  EXPECT_EQ(get_config(db, "model"), "opus");
}

TEST_F(Records, ADraftAndACompletionDoNotOverwriteEachOther) {
  for (const ExerciseOwner owner : {ExerciseOwner{.course_id = 4}, {.classroom_session_id = 4}}) {
    EXPECT_EQ(get_exercise_completion(db, owner), ExerciseCompletion{});
    save_exercise_completion(db, owner, true, "  It held.\n");
    EXPECT_EQ(get_exercise_draft(db, owner), std::nullopt);
    save_exercise_draft(db, owner, " let x ");
    EXPECT_EQ(get_exercise_completion(db, owner), (ExerciseCompletion{true, "It held."}));
    save_exercise_completion(db, owner, false, "");
    EXPECT_EQ(get_exercise_draft(db, owner), " let x ");
  }
  for (const ExerciseOwner owner : {ExerciseOwner{}, {4, 4}}) {
    EXPECT_EQ(test::error_of([&] { save_exercise_draft(db, owner, "x"); }),
              "exercise owner must be exactly one of course or classroom session");
  }
  // A page may still show a lesson that a restore has replaced.
  for (const ExerciseOwner owner : {ExerciseOwner{.course_id = 5}, {.classroom_session_id = 5}}) {
    constexpr std::string_view gone =
        "This lesson is no longer on this desk. Open Classes to see what is.";
    EXPECT_EQ(test::error_of([&] { save_exercise_draft(db, owner, "x"); }), gone);
    EXPECT_EQ(test::error_of([&] { save_exercise_completion(db, owner, true, "It held."); }), gone);
  }
}

TEST_F(Records, ALegacyLessonIsReadWithItsQuestionsAnswersAndExercise) {
  db.run_script(R"sql(
    INSERT INTO questions VALUES (1, 4, 'Why?', 'free', NULL, 'Because', 'It is so', 'fresh');
    INSERT INTO attempts VALUES (1, 1, '2025-01-06', 'As it is', 2, 'Close', 'local');
    INSERT INTO course_exercises VALUES (4, 'Trace', 'Do it', NULL, 'A trace', '["First"]'))sql");
  EXPECT_EQ(get_course(db, 4).value().markdown, "# CAP");
  EXPECT_FALSE(get_course(db, 5));
  EXPECT_EQ(json::write(questions_for_course(db, 4)),
            R"([{"id":1,"course_id":4,"prompt":"Why?","kind":"free","choices_json":null,)"
            R"("correct_answer":"Because","explanation":"It is so","origin":"fresh"}])");
  EXPECT_EQ(json::write(attempts_for_session(db, "2025-01-06")),
            R"([{"question_id":1,"session_date":"2025-01-06","user_answer":"As it is",)"
            R"("correct":true,"grader_feedback":"Close"}])");
  EXPECT_EQ(json::write(get_course_exercise(db, 4)),
            R"({"course_id":4,"title":"Trace","instructions":"Do it","starter_code":null,)"
            R"("deliverable":"A trace","hints":["First"]})");
  db.run("UPDATE course_exercises SET hints_json = 'First'");
  EXPECT_THAT(get_course_exercise(db, 4).value().hints, testing::IsEmpty());
}

TEST_F(Records, TheStreakRunsBackFromTodayOrYesterday) {
  for (const auto day : text::words("2024-12-29 2024-12-31 2025-01-01 2025-01-02 someday")) {
    db.run("INSERT INTO sessions (date, status) VALUES (?1, 'completed')", day);
  }
  const std::pair<std::string_view, int> cases[] = {{"2025-01-02", 3},
                                                    {"2025-01-03", 3},
                                                    {"2025-01-04", 0},
                                                    {"2024-12-31", 1},
                                                    {"2025-01-06", 0},
                                                    {"2025-01-02x", 0},
                                                    {"", 0}};
  for (const auto& [today, days] : cases) EXPECT_EQ(streak(db, today), days) << today;
}

TEST_F(Records, TheStreakCountsEveryKindOfCompletedLessonOnceADay) {
  EXPECT_EQ(streak(db, "2025-03-02"), 1) << "the completed study session of the day before";
  db.run_script(R"sql(
    UPDATE classroom_sessions SET status = 'completed';
    INSERT INTO language_programs (language, start_date, updated_at) VALUES ('german', 't', 't');
    INSERT INTO language_sessions
      (language, session_date, level, unit_slug, status, lesson_json, started_at)
    VALUES ('german', '2025-03-01', 'A1', 'u', 'completed', '{}', 't'),
           ('german', '2025-03-03', 'A1', 'u', 'completed', '{}', 't'))sql");
  EXPECT_EQ(streak(db, "2025-03-03"), 3);
}

}  // namespace
}  // namespace reva::db
