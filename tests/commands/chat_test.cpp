/*
 * Puts questions to the tutor through the desk's chat commands and checks what is kept, what the
 * prompt holds and which class the call is recorded for. send_chat_message replies with the whole
 * thread and get_chat reads it again, so the two can be compared. The fixture stores course 1 for
 * its question and thread helpers, while the classroom and study tests add owners of their own.
 */
#include <fmt/core.h>
#include <gmock/gmock.h>

#include "base/text.hpp"
#include "storage/setup.hpp"
#include "subjects/engineering/lesson.hpp"
#include "support/database.hpp"
#include "support/enrolment.hpp"
#include "support/sandbox.hpp"
#include "support/study.hpp"
#include "support/tutor.hpp"

namespace reva::commands {
namespace {

using namespace testing;

class Chat : public test::WithDatabase {
 protected:
  Chat() {
    db::mark_set_up(db);
    db.run(R"sql(INSERT INTO courses (id, session_date, concept_id, markdown, source, generated_at)
                 VALUES (1, '2026-03-02', ?1, '# Partitions', 'claude', '2026-03-02'))sql",
           test::concept_id(db, "cap-theorem"));
  }

  static Json question(std::string_view message) { return {{"courseId", 1}, {"message", message}}; }
  Json thread() { return desk.call("get_chat", {{"courseId", 1}}); }

  test::Tutor tutor;
  test::Desk desk;
};

TEST_F(Chat, RefusesBadOwnersAndMessages) {
  const auto* no_owner =
      "chat owner must be exactly one of course, classroom session or study session";
  // The owner is judged before the message: the first case fails on both but is told of the owner.
  // An empty studySessionId is no owner by itself, yet beside courseId it still counts as a second
  // one.
  const std::pair<Json, const char*> cases[]{
      {{{"message", ""}}, no_owner},
      {{{"studySessionId", ""}, {"message", "Why?"}}, no_owner},
      {{{"courseId", 1}, {"studySessionId", ""}, {"message", "Why?"}}, no_owner},
      {{{"courseId", 1}, {"classroomSessionId", 1}, {"message", "Why?"}}, no_owner},
      {{{"courseId", 2}, {"message", "Why?"}},
       "This lesson is no longer on this desk. Open Classes to see what is."},
      {{{"classroomSessionId", 2}, {"message", "Why?"}},
       "This lesson is no longer on this desk. Open Classes to see what is."},
      {question(" \n"), "message cannot be empty"},
      {question(std::string(2001, 'a')), "message is too long; keep it under 2000 characters"}};
  for (const auto& [arguments, rejection] : cases) {
    EXPECT_EQ(desk.rejection("send_chat_message", arguments), rejection);
  }
  EXPECT_THAT(tutor.calls(), IsEmpty());
}

TEST_F(Chat, AThreadGrowsByAnsweredQuestionsOnly) {
  // Each "ü" takes two bytes in UTF-8, so 2000 of them pass only if the limit counts characters,
  // and the added spaces only if they are trimmed before the count.
  const auto longest = text::join(std::vector<std::string_view>(2000, "ü"), "");
  const Json turns = desk.call("send_chat_message", question(" " + longest + " "));
  ASSERT_EQ(turns.size(), 2);
  EXPECT_EQ(json::text_at(turns, "/0/content"), longest);
  EXPECT_EQ(json::text_at(turns, "/1/role"), "assistant");
  EXPECT_EQ(json::text_at(turns, "/1/section"), "Partitions");
  EXPECT_THAT(tutor.prompts("chat").at(0), HasSubstr("(this course has no separate exercise)"));

  tutor.fail("chat", "out of order");
  EXPECT_THAT(desk.rejection("send_chat_message", question("And?")), HasSubstr("out of order"));
  // The failed question leaves nothing behind, not even its own user turn.
  EXPECT_EQ(thread(), turns);
  // Classroom session 1 shares its number with course 1 but not its thread.
  EXPECT_THAT(desk.call("get_chat", {{"classroomSessionId", 1}}), IsEmpty());
}

TEST_F(Chat, TheTutorSeesTheLastEightTurns) {
  for (int number = 1; number <= 6; ++number) {
    desk.call("send_chat_message", question(fmt::format("Question {}", number)));
  }
  // Before the sixth question there are 5 * 2 = 10 turns, so the last eight leave out Question 1
  // and its answer.
  EXPECT_THAT(tutor.prompts("chat").back(), HasSubstr("<history>\nStudent: Question 2\nTutor: "));
}

TEST_F(Chat, TheDeskAnswersWhileTheTutorWorks) {
  tutor.hold("chat");
  const auto first = desk.send("send_chat_message", question("Why?"));
  const auto second = desk.send("send_chat_message", question("How?"));
  // Both calls must be waiting at the tutor before the thread is read, or an empty thread would
  // prove nothing.
  ASSERT_TRUE(test::eventually([&] { return tutor.calls().size() == 2; }));
  EXPECT_THAT(thread(), IsEmpty());

  tutor.release("chat");
  // Whichever answer is stored first replies with 2 turns and the other with 4, so the sum holds
  // in either order.
  EXPECT_EQ(desk.reply(first).size() + desk.reply(second).size(), 2 + 4);
  // Each question is stored together with its answer, so turn 2 opens the second pair. Had both
  // questions gone in first, it would be an answer.
  EXPECT_EQ(json::text_at(thread(), "/2/role"), "user");
}

TEST_F(Chat, AClassroomLessonIsAnsweredForItsClass) {
  const classroom::StoredEngineeringLesson lesson{.concept_id = test::concept_id(db, "cap-theorem"),
                                                  .markdown = "## Quorums"};
  db.run(R"sql(INSERT INTO classroom_sessions
                 (id, subject_id, session_date, title, payload_json, agent_used, prompt_version,
                  started_at)
               VALUES (7, 'system-design', '2026-03-02', 'CAP', ?1, 'claude', 'v1', ''))sql",
         json::write(lesson));
  const Json turns =
      desk.call("send_chat_message", {{"classroomSessionId", 7}, {"message", "Why?"}});
  EXPECT_EQ(json::text_at(turns, "/1/section"), "Quorums");
  // The call is recorded under the class, not under session 7.
  EXPECT_EQ(test::count(db,
                        "agent_calls WHERE purpose = 'course-tutor' AND "
                        "owner_key = 'catalog:system-design'"),
            1);
}

TEST_F(Chat, AStudyLessonsThreadEndsWithTheLesson) {
  test::enrol(desk, "system-design");
  test::book_daily(desk, "system-design");
  test::start_lesson(desk, "system-design");
  const auto id = db.one<std::string>("SELECT id FROM study_sessions");

  const Json turns = desk.call("send_chat_message", {{"studySessionId", id}, {"message", "Why?"}});
  EXPECT_EQ(json::text_at(turns, "/1/section"), "Core mechanics");
  EXPECT_THAT(tutor.prompts("chat").at(0), HasSubstr("Trace a partition in the inventory service"));

  desk.call("skip_class_lesson", {{"sessionId", id}});
  // The thread of a skipped lesson reads as an empty list rather than a rejection.
  EXPECT_THAT(desk.call("get_chat", {{"studySessionId", id}}), IsEmpty());
}

}  // namespace
}  // namespace reva::commands
