// An archive's restore and export run beside the window: while a restore runs it is the desk's one
// writer, and neither holds what the window reads.

#include <chrono>
#include <thread>

#include "commands/classroom_desk.hpp"
#include "support/desk.hpp"
#include "support/own_class.hpp"
#include "support/tutor.hpp"

namespace reva::test {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view being_restored =
    "your profile is being restored; try again when it is done";

class RestoreBeside : public ClassroomDesk {
 protected:
  /// Fills the execution log with about this many megabytes, so that an archive of the desk takes
  /// seconds to restore.
  void fill_log(int megabytes) {
    db.run(R"sql(
        WITH RECURSIVE line(at) AS (SELECT 1 UNION ALL SELECT at + 1 FROM line WHERE at < ?1)
        INSERT INTO execution_log_lines (at, line)
        SELECT '2024-03-05T10:00:00Z', hex(randomblob(500)) FROM line)sql",
           megabytes * 1000);
  }

  std::string exported() { return files::read(call("export_profile")["path"].get<std::string>()); }

  /// Sends the import and answers once its restore is the desk's one writer: a write that changes
  /// nothing, the kiosk level as it stands, is refused in the restore's words.
  std::uint64_t restore_under_way(const std::string& archive) {
    const auto sent = desk->send("import_profile", {{"document", archive}});
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (rejection("set_kiosk_level", R"({"level": "hard"})") != being_restored) {
      if (std::chrono::steady_clock::now() > until || desk->answered(sent)) {
        throw std::runtime_error("no restore refused a write");
      }
      std::this_thread::sleep_for(10ms);
    }
    return sent;
  }

  /// Whether the call was refused, once it is answered.
  bool refused(std::uint64_t sent) {
    try {
      desk->reply(sent);
      return false;
    } catch (const Refusal&) {
      return true;
    }
  }

  /// The words that refused the call, once it is answered.
  std::string refusal_of(std::uint64_t sent) {
    return error_of([&] { desk->reply(sent); });
  }

  /// Waits until a row answers the query.
  void wait_for(std::string_view query, std::string_view what) {
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (!db.exists(query)) {
      if (std::chrono::steady_clock::now() > until) throw std::runtime_error(std::string{what});
      std::this_thread::sleep_for(10ms);
    }
  }

  std::int64_t lessons() { return db.one<std::int64_t>("SELECT COUNT(*) FROM study_sessions"); }

  /// Work for the tutor on a desk set up, after the scripted tutor is installed: an own class,
  /// "Rust", whose id it gives, for the builder, and a lesson of the daily routine, number 1, for
  /// the chat. Its class meets on a day with no appointment, which no lesson is written for ahead.
  std::string arrange_tutor_work() {
    desk->restart();
    attend("javascript", 9, R"({"weekdays": [5]})");
    db.run(R"sql(INSERT INTO courses (id, session_date, concept_id, markdown, source, generated_at)
                 VALUES (1, '2024-03-06', ?1, '# Partitions', 'claude', '2024-03-06'))sql",
           concept_id(db, "cap-theorem"));
    return desk
        ->call("create_custom_course",
               {{"brief", json::to_value(rust_brief())}, {"origin", "manual"}})["id"]
        .get<std::string>();
  }
  Json draft_of(const std::string& id) {
    return desk->call("get_custom_course", {{"id", id}})["draft"];
  }

  static std::chrono::milliseconds since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
  }
};

// A lesson started, a class made and settings changed while a restore runs are refused in words
// at once, and the window keeps answering; nothing of them is in the restored profile, and the
// desk writes again once the restore has answered.
TEST_F(RestoreBeside, EveryOtherWriteIsRefusedUntilTheRestoreEnds) {
  const Tutor tutor;
  desk->restart();
  attend("javascript", 9);
  fill_log(40);
  const auto archive = exported();
  const auto sessions = db.one<std::int64_t>("SELECT COUNT(*) FROM classroom_sessions");
  const Json slots = app_state()["classroom_slots"];

  const auto import = restore_under_way(archive);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(rejection("start_classroom_session", R"({"subjectId": "javascript"})"), being_restored);
  EXPECT_EQ(desk->rejection("create_custom_course",
                            {{"brief", json::to_value(rust_brief())}, {"origin", "manual"}}),
            being_restored);
  EXPECT_EQ(rejection("set_kiosk_level", R"({"level": "advisory"})"), being_restored);
  EXPECT_EQ(rejection("acknowledge_unknown_costs", R"({"ids": ["call-1"]})"), being_restored);
  EXPECT_EQ(app_state()["classroom_slots"], slots);
  EXPECT_LT(since(start), 1s) << "a refused write waited";
  ASSERT_FALSE(desk->answered(import)) << "the restore ended before the writes were tried";

  desk->reply(import);
  EXPECT_EQ(db.one<std::int64_t>("SELECT COUNT(*) FROM classroom_sessions"), sessions);
  EXPECT_EQ(db.one<std::int64_t>("SELECT COUNT(*) FROM custom_courses"), 0);
  EXPECT_EQ(app_state()["kiosk_level"], "hard");
  EXPECT_NO_THROW(call("start_classroom_session", R"({"subjectId": "javascript"})"));
}

// A lesson, a study time, a setting and the tutor's work sent together with the restore, while
// its archive is still being read, are refused in its words, whichever order the restore's line
// gives its members in; none of them is in the restored profile and no tutor is asked.
TEST_F(RestoreBeside, WritesSentWithTheRestoreAreRefusedBeforeItsArchiveIsRead) {
  Tutor tutor;
  const auto id = arrange_tutor_work();
  fill_log(8);
  const auto archive = exported();
  const Json before = app_state();
  const auto sessions = lessons();
  const auto drafted = draft_of(id);

  for (const bool arguments_first : {false, true}) {
    const Json args = {{"document", archive}};
    const auto import = arguments_first ? desk->send_arguments_first("import_profile", args)
                                        : desk->send("import_profile", args);
    const Json study_time = {{"subject_id", "javascript"},
                             {"hour", 15},
                             {"minute", 0},
                             {"weekdays", {3}},
                             {"enabled", true}};
    const std::uint64_t writes[] = {
        desk->send("start_classroom_session", {{"subjectId", "javascript"}}),
        desk->send("upsert_classroom_slot", {{"input", study_time}}),
        desk->send("set_kiosk_level", {{"level", "advisory"}}),
        desk->send("draft_custom_course", {{"id", id}}),
        desk->send("send_chat_message", {{"courseId", 1}, {"message", "Why?"}}),
        desk->send("write_lesson_audio", {{"sessionId", "study-1"}}),
        desk->send("import_profile", {{"document", "{}"}})};
    for (const auto write : writes) {
      EXPECT_EQ(refusal_of(write), being_restored) << (arguments_first ? "arguments first" : "");
    }

    desk->reply(import);
    const Json after = app_state();
    EXPECT_EQ(after["classroom_slots"], before["classroom_slots"]);
    EXPECT_EQ(after["kiosk_level"], before["kiosk_level"]);
    EXPECT_EQ(lessons(), sessions);
    EXPECT_EQ(draft_of(id), drafted);
  }
  EXPECT_THAT(tutor.calls(), testing::IsEmpty());
}

// A restore asked for while a tutor writes a start's lesson is refused, naming its class, and the
// lesson that was being written is taught once it is done. The desk's state says so from the
// moment the tutor starts writing, which the window hears of.
TEST_F(RestoreBeside, NoRestoreTakesTheLessonThatATutorIsWriting) {
  Tutor tutor;
  desk->restart();
  attend("javascript", 9);
  const auto archive = exported();
  EXPECT_EQ(app_state()["restore_refused"], nullptr);
  tutor.hold("lesson");
  desk->take_events("alarm:state");
  const auto start = desk->send("start_classroom_session", {{"subjectId", "javascript"}});
  wait_for("SELECT 1 FROM study_preparation_jobs WHERE status = 'running'",
           "the lesson was never being written");
  desk->next_event("alarm:state");

  const auto refused = desk->rejection("import_profile", {{"document", archive}});
  EXPECT_EQ(refused,
            "A lesson of “JavaScript & Browser” is being written. Wait for it, or discard it, "
            "before importing a profile.");
  EXPECT_EQ(app_state()["restore_refused"], refused);
  tutor.release("lesson");
  EXPECT_NO_THROW(desk->reply(start));
  EXPECT_TRUE(db.exists("SELECT 1 FROM study_sessions WHERE status = 'active'"));
  EXPECT_EQ(app_state()["restore_refused"],
            "Finish, pause or skip the active session before importing a profile.");
}

// A restore asked for while the tutor works, on the builder's draft of an own class or on a chat's
// answer, is refused in words that name that work, which the data card says from the moment the
// window hears that the work began; the work ends where it began, and then a restore may go.
TEST_F(RestoreBeside, NoRestoreTakesTheTutorsWorkFromUnderIt) {
  Tutor tutor;
  const auto id = arrange_tutor_work();
  const auto archive = exported();
  struct Work {
    std::string_view kind;
    std::string_view command;
    Json args;
    std::string refusal;
  };
  const Work works[] = {
      {"course-draft",
       "draft_custom_course",
       {{"id", id}},
       "The tutor is drafting “Rust”. Wait for it before importing a profile."},
      {"chat",
       "send_chat_message",
       {{"courseId", 1}, {"message", "Why?"}},
       "The tutor is answering a question in a lesson's chat. Wait for it before importing a "
       "profile."}};
  for (const auto& [kind, command, args, refusal] : works) {
    tutor.hold(kind);
    const auto asked = tutor.calls().size();
    desk->take_events("classroom:state");
    const auto sent = desk->send(command, args);
    ASSERT_TRUE(eventually([&] { return tutor.calls().size() > asked; })) << kind;
    desk->next_event("classroom:state");

    EXPECT_EQ(desk->rejection("import_profile", {{"document", archive}}), refusal);
    EXPECT_EQ(app_state()["restore_refused"], refusal);
    tutor.release(kind);
    EXPECT_NO_THROW(desk->reply(sent)) << kind;
    EXPECT_EQ(app_state()["restore_refused"], nullptr);
  }
  EXPECT_EQ(draft_of(id)["topics"].size(), 8);
  EXPECT_NO_THROW(call("import_profile", json::write(Json{{"document", archive}})));
}

// A draft asked for at once after a restore, or a restore at once after a draft, leaves one of the
// two refused in words: the draft never lands in the restored class.
TEST_F(RestoreBeside, ADraftAndARestoreAskedForTogetherNeverBothGo) {
  Tutor tutor;
  const auto id = arrange_tutor_work();
  const auto archive = exported();
  const auto blank = draft_of(id);
  for (const bool restore_first : {true, false}) {
    // The tutor answers only once the restore has, so that a draft that went is still under way
    // when the restore arrives, however long the desk takes to read the archive.
    tutor.hold("course-draft");
    const Json restore_args = {{"document", archive}};
    const auto import = restore_first ? desk->send("import_profile", restore_args) : 0;
    const auto draft = desk->send("draft_custom_course", {{"id", id}});
    const auto late_import = restore_first ? 0 : desk->send("import_profile", restore_args);
    const auto restored = !refused(restore_first ? import : late_import);
    tutor.release("course-draft");
    const auto drafted = !refused(draft);
    EXPECT_NE(restored, drafted) << (restore_first ? "restore first" : "draft first");
    if (restored) {
      EXPECT_EQ(draft_of(id), blank);
    } else {
      EXPECT_EQ(draft_of(id)["topics"].size(), 8);
      // Back to the class as the archive holds it.
      call("import_profile", json::write(restore_args));
    }
  }
}

// A start whose tutor fails leaves nothing being written, and the window hears of it once the
// writing has ended as well as when it began, so that it reads again that a restore may go.
TEST_F(RestoreBeside, AStartWhoseTutorFailsTellsTheWindowThatARestoreMayGo) {
  Tutor tutor;
  desk->restart();
  attend("javascript", 9);
  tutor.fail("lesson", "out of order");
  desk->take_events("alarm:state");
  EXPECT_THAT(rejection("start_classroom_session", R"({"subjectId": "javascript"})"),
              testing::HasSubstr("out of order"));
  EXPECT_EQ(desk->take_events("alarm:state").size(), 2);
  EXPECT_EQ(app_state()["restore_refused"], nullptr);
}

// Neither an export nor a restore leaves the log of writes holding the profile, and the window's
// state is answered while the export is under way. The export is held at its end: a reading here,
// begun on a write still in the log, keeps it emptying the log, which it waits for (up to the
// desk's limit on a lock) until the reading ends, after the window's state was answered.
TEST_F(RestoreBeside, AnExportReadsBesideTheWindowAndNeitherLeavesTheLogOfWritesFull) {
  attend("javascript", 9);
  fill_log(20);
  const auto wal = fs::path{Desk::database_file().string() + "-wal"};
  fill_log(1);
  std::optional<Transaction> reading{std::in_place, db, Transaction::Mode::Deferred};
  db.one<std::int64_t>("SELECT COUNT(*) FROM execution_log_lines");
  const auto export_call = desk->send("export_profile");
  app_state();
  EXPECT_FALSE(desk->answered(export_call)) << "the window's state waited for the export";
  reading.reset();
  const auto archive = files::read(desk->reply(export_call)["path"].get<std::string>());
  EXPECT_LT(fs::file_size(wal), 1 << 20);

  call("import_profile", json::write(Json{{"document", archive}}));
  EXPECT_LT(fs::file_size(wal), 1 << 20);
  EXPECT_EQ(app_state()["classroom_slots"].size(), 1);
}

}  // namespace
}  // namespace reva::test
