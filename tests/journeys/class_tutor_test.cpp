#include <thread>

#include <gmock/gmock.h>

#include "base/files.hpp"
#include "base/lists.hpp"
#include "support/database.hpp"
#include "support/enrolment.hpp"
#include "support/own_class.hpp"
#include "support/sandbox.hpp"
#include "support/study.hpp"
#include "support/tutor.hpp"

namespace reva::test {
namespace {

using testing::HasSubstr;

const std::string course = "linux-bash";

/// A learner whose tutor is the custom command, which runs the scripted tutor; Claude Code is not
/// on this machine.
class ClassTutor : public testing::Test {
 protected:
  ClassTutor() { files::remove(sandbox() / "bin/claude"); }

  std::string start_refused() {
    return desk.rejection("start_classroom_session", {{"subjectId", course}});
  }

  void set_class_tutor(const fs::path& command) {
    desk.call("configure_classroom_program", {{"input",
                                               {{"subject_id", course},
                                                {"enabled", true},
                                                {"agent", "custom"},
                                                {"model", "scripted"},
                                                {"custom_agent_bin", command.string()},
                                                {"session_minutes", 30}}}});
  }

  /// The tutor that each place keeps for the class and its lessons, as JSON text.
  static std::vector<std::string> tutors_kept() {
    Connection db{Desk::database_file(), Connection::Mode::ReadOnly};
    return db.all<std::string>(R"sql(
        SELECT json_object('agent', agent, 'command', custom_agent_bin) FROM classroom_programs
        WHERE subject_id = ?1
        UNION ALL
        SELECT json_object('agent', json_extract(configuration_json, '$.tutor.provider'),
                           'command', json_extract(configuration_json, '$.tutor.custom_agent_bin'))
        FROM classes WHERE course_id = ?1
        UNION ALL
        SELECT json_object('agent', json_extract(context_json, '$.tutor.provider'),
                           'command', json_extract(context_json, '$.tutor.custom_agent_bin'))
        FROM study_sessions)sql",
                               course);
  }

  /// Exports the profile and restores it, with nothing ticked, on a new computer never set up,
  /// where Claude Code is a stand-in that notes that it was started.
  void move_to_a_new_desk() {
    const auto archive = files::read(desk.call("export_profile")["path"].get<std::string>());
    desk.quit();
    fs::remove_all(Desk::data_folder());
    desk.restart();
    desk.call("import_profile", {{"document", archive}, {"take", Json::object()}});
    install_script("claude", fmt::format("touch '{}'\nexit 1", claude_started.string()));
  }

  static std::string custom(const fs::path& command) {
    return json::write(Json{{"agent", "custom"}, {"command", command.string()}});
  }

  const fs::path claude_started = sandbox() / "claude-started";
  Tutor tutor;
  Desk desk;
};

TEST_F(ClassTutor, ALessonNotYetWrittenFollowsTheClassTutorAndOneWrittenKeepsItsOwn) {
  // The class's tutor was there when the class was set up, and has gone since.
  const auto gone = install_script("gone-tutor", "exit 1");
  enrol(
      desk, course,
      json::write(Json{
          {"tutor",
           {{"provider", "custom"}, {"model", "scripted"}, {"custom_agent_bin", gone.string()}}}}));
  book_daily(desk, course);
  files::remove(gone);
  EXPECT_EQ(start_refused(),
            fmt::format("agent binary not found: {} does not exist. Correct the path in the "
                        "command. The tutor of “Linux Bash” is Custom CLI, which runs {}. Change "
                        "it in the class's Settings tab, or the desk's own under Settings → Tutor.",
                        gone.string(), gone.string()));

  set_class_tutor(Tutor::program());
  start_lesson(desk, course);
  EXPECT_EQ(tutors_kept(), std::vector(3, custom(Tutor::program())));

  // The lesson was written by that tutor, and keeps it whatever the class takes up next.
  const auto other = install_script("other-tutor", "exit 1");
  set_class_tutor(other);
  EXPECT_EQ(tutors_kept(), (std::vector{custom(other), custom(other), custom(Tutor::program())}));
}

// Moving to a new computer: the learner's archive, whose class was taught by Claude Code, comes to
// a desk set up with the custom command, with nothing ticked.
TEST_F(ClassTutor, ARestoreWithNothingTickedTeachesWithThisDesksTutor) {
  enrol(desk, course);
  book_daily(desk, course);
  EXPECT_EQ(start_refused(),
            "agent binary not found: the tutor of “Linux Bash” is Claude Code, which runs claude. "
            "Change it in the class's Settings tab, or the desk's own under Settings → Tutor.");
  const auto archive = files::read(desk.call("export_profile")["path"].get<std::string>());

  desk.quit();
  fs::remove_all(Desk::data_folder());
  desk.restart();
  desk.call("complete_setup", {{"input",
                                {{"escape_phrase", std::string(40, 'x')},
                                 {"agent", "custom"},
                                 {"custom_agent_bin", Tutor::program().string()}}}});
  const Json sheet = desk.call("inspect_archive", {{"document", archive}});
  for (const auto* whose :
       {"the tutor of “Linux Bash”", "the tutor of the lessons of “Linux Bash”"}) {
    const Json row = {{"what", whose}, {"archived", "Claude Code"}, {"kept", "Custom CLI"}};
    EXPECT_TRUE(lists::contains(sheet["programs"], row)) << sheet["programs"];
  }
  // The command was given no model, so it keeps its own, not another runner's.
  const Json model = {
      {"what", "the tutor's model of “Linux Bash”"}, {"archived", "opus"}, {"kept", "default"}};
  EXPECT_TRUE(lists::contains(sheet["programs"], model)) << sheet["programs"];
  desk.call("import_profile", {{"document", archive}});
  EXPECT_EQ(tutors_kept(), std::vector(3, custom(Tutor::program())));
  Connection db{Desk::database_file(), Connection::Mode::ReadOnly};
  EXPECT_EQ(
      db.one<std::string>("SELECT model FROM classroom_programs WHERE subject_id = ?1", course),
      "default");

  EXPECT_EQ(start_lesson(desk, course)["kind"], "lesson");
}

// Moving to a new computer before setting it up: the learner's archive, whose class is taught by a
// command of theirs, brings no tutor with nothing ticked, and leaves the desk to be set up; the
// class and its planned lesson then take the tutor chosen there. Ticked, the archive's is used.
TEST_F(ClassTutor, ARestoreOnADeskNeverSetUpTeachesWithNoTutorNobodyChose) {
  const auto own = install_script("own-tutor", "exit 1");
  desk.call("complete_setup", {{"input",
                                {{"escape_phrase", std::string(40, 'x')},
                                 {"agent", "custom"},
                                 {"custom_agent_bin", own.string()}}}});
  enrol(desk, course);
  book_daily(desk, course);
  EXPECT_THAT(start_refused(), HasSubstr("agent exited with status 1"));
  const auto archive = files::read(desk.call("export_profile")["path"].get<std::string>());
  Json sheet;
  const auto on_a_new_desk = [&](const Json& take) {
    desk.quit();
    fs::remove_all(Desk::data_folder());
    desk.restart();
    sheet = desk.call("inspect_archive", {{"document", archive}})["programs"];
    desk.call("import_profile", {{"document", archive}, {"take", take}});
    return desk.call("get_app_state")["onboarded"].get<bool>();
  };

  // Until the setup the sheet offers no tutor as this desk's, for the class nor for the desk: the
  // one it seeds is nobody's choice, and the class takes the one chosen there.
  EXPECT_FALSE(on_a_new_desk(Json::object()));
  std::vector<Json> of_the_class;
  std::vector<Json> of_the_desk;
  for (const auto& row : sheet) {
    const auto what = row["what"].get<std::string>();
    if (what.ends_with("“Linux Bash”")) of_the_class.push_back(row);
    if (what == "the tutor" || what == "the tutor's custom command") of_the_desk.push_back(row);
  }
  EXPECT_THAT(of_the_class, testing::Not(testing::IsEmpty())) << sheet;
  EXPECT_EQ(of_the_desk.size(), 2U) << sheet;
  lists::append(of_the_class, of_the_desk);
  for (const auto& row : of_the_class) {
    EXPECT_EQ(row["kept"], "the tutor you choose at the setup") << row;
  }
  desk.call("complete_setup", {{"input",
                                {{"escape_phrase", std::string(40, 'x')},
                                 {"agent", "custom"},
                                 {"custom_agent_bin", Tutor::program().string()}}}});
  EXPECT_EQ(start_lesson(desk, course)["kind"], "lesson");
  EXPECT_EQ(tutors_kept(), std::vector(3, custom(Tutor::program())));

  EXPECT_TRUE(on_a_new_desk({{"programs", true}}));
  EXPECT_EQ(tutors_kept(), std::vector(3, custom(own)));
}

// The same move with a lesson done, one paused halfway and another class's enrolment begun, Claude
// Code on this machine: once set up, the lesson's questions and the new class go to the tutor
// chosen there.
TEST_F(ClassTutor, WhatARestoreLeftUnfinishedOnADeskNeverSetUpTakesTheTutorChosenThere) {
  const Json setup = {{"input",
                       {{"escape_phrase", std::string(40, 'x')},
                        {"agent", "custom"},
                        {"custom_agent_bin", Tutor::program().string()}}}};
  desk.call("complete_setup", setup);
  enrol(desk, course);
  book_daily(desk, course);
  finish_lesson(desk, start_lesson(desk, course));
  const auto lesson = start_lesson(desk, course);
  desk.call("pause_class_lesson", {{"sessionId", lesson.at("session_id")}});
  save_draft(desk, "javascript");
  move_to_a_new_desk();
  desk.call("complete_setup", setup);

  const Json turns = desk.call("send_chat_message",
                               {{"studySessionId", lesson.at("session_id")}, {"message", "Why?"}});
  EXPECT_EQ(turns.size(), 2U) << turns;
  accept_draft(desk, desk.call("get_enrollment_draft", {{"courseId", "javascript"}}));
  Connection db{Desk::database_file(), Connection::Mode::ReadOnly};
  EXPECT_EQ(db.one<std::string>("SELECT json_object('agent', agent, 'command', custom_agent_bin) "
                                "FROM classroom_programs WHERE subject_id = 'javascript'"),
            custom(Tutor::program()));
  // Nor does any record keep the tutor the desk seeds, a lesson done included.
  EXPECT_EQ(db.all<std::string>(R"sql(
      SELECT configuration_json ->> '$.tutor.provider' FROM enrollment_drafts
      UNION SELECT configuration_json ->> '$.tutor.provider' FROM classes
      UNION SELECT entry_profile_json ->> '$.tutor.provider' FROM path_revisions
      UNION SELECT context_json ->> '$.tutor.provider' FROM study_sessions)sql"),
            std::vector<std::string>{"custom"});
  EXPECT_FALSE(fs::exists(claude_started));
}

// Between such a restore and the setup, the class time comes and Claude Code is on this machine:
// the desk woken for it starts no tutor, since none was chosen there. Once set up, the same wake-up
// prepares the lesson with the tutor chosen.
TEST_F(ClassTutor, ADeskNeverSetUpStartsNoTutorAtClassTime) {
  enrol(desk, course);
  book_daily(desk, course);
  move_to_a_new_desk();

  // Each door that reaches a tutor, tried at once after the restore: the class is due meanwhile.
  const std::string to_setup =
      "Finish setting up the desk first: its classes wait for the tutor you choose there.";
  const auto own_class = desk.call("create_custom_course",
                                   {{"brief", json::to_value(rust_brief())}, {"origin", "manual"}});
  const std::pair<std::string_view, Json> doors[] = {
      {"start_classroom_session", {{"subjectId", course}}},
      {"resume_classroom_session", {{"subjectId", course}}},
      {"send_chat_message", {{"studySessionId", "study-1"}, {"message", "Why?"}}},
      {"draft_custom_course", {{"id", own_class.at("id")}}},
      {"revise_script", {{"id", "video-1-t1"}}},
      {"write_lesson_audio", {{"sessionId", "study-1"}}},
      // A check of the desk's tutor, which names none, and a check of the tutors' sign-in.
      {"check_agent", Json::object()},
      {"test_agent_connection", Json::object()},
      {"get_video_eligibility", {{"force", true}}},
  };
  for (const auto& [command, args] : doors) {
    EXPECT_EQ(desk.rejection(command, args), to_setup) << command;
  }
  const auto state = desk.call("get_app_state");
  EXPECT_EQ(state.at("alarm"), nullptr);
  EXPECT_EQ(Json({state.at("agent"), state.at("model")}), Json({"", ""}));
  const auto shown = desk.call("desktop:state");
  for (const auto& entry : shown.at("menu")) {
    EXPECT_FALSE(entry.at("id").get<std::string>().starts_with("start:")) << entry;
  }
  desk.quit();

  {
    Desk woken{{"--triggered"}};
    std::this_thread::sleep_for(std::chrono::seconds{4});
    ASSERT_THAT(woken.take_events("preparation:state"), testing::IsEmpty());
  }
  ASSERT_FALSE(fs::exists(claude_started));

  desk.restart();
  desk.call("complete_setup", {{"input",
                                {{"escape_phrase", std::string(40, 'x')},
                                 {"agent", "custom"},
                                 {"custom_agent_bin", Tutor::program().string()}}}});
  desk.quit();
  Desk woken{{"--triggered"}};
  EXPECT_EQ(woken.next_event("preparation:state")["phase"], "started");
  EXPECT_EQ(woken.next_event("preparation:state")["phase"], "ready");
  EXPECT_EQ(start_lesson(woken, course)["kind"], "lesson");
  EXPECT_FALSE(fs::exists(claude_started));
}

}  // namespace
}  // namespace reva::test
