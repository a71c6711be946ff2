/*
 * Checks how class programmes get their settings, first from initialize at start-up and then from
 * configure_program when the learner changes them. The start-up test runs initialize twice,
 * because the second run must fill gaps without bringing back what was deleted or overwriting a
 * choice already made. The settings tests go through configure(), which lays a few JSON keys over
 * a valid request and returns the refusal text, so a table of cases can compare sentences. They
 * then read the programme rows, and where it matters the class configuration, to see what was
 * really stored.
 */
#include <fmt/core.h>
#include <gmock/gmock.h>

#include "base/files.hpp"
#include "classroom/initialize.hpp"
#include "classroom/program_settings.hpp"
#include "classroom/study_times.hpp"
#include "domain/classes/settings.hpp"
#include "domain/languages/program.hpp"
#include "storage/config.hpp"
#include "support/database.hpp"
#include "support/enrolment.hpp"
#include "support/sandbox.hpp"
#include "support/timetable.hpp"

namespace reva::classroom {
namespace {

using test::count;
using test::error_of;

TEST(ProgramStartUp, ALanguageBringsItsSettingsAndStudyTimesAlongOnce) {
  Connection db = test::seeded_database();
  language::ensure_program(db, "german", "2026-03-02");
  // The old session points at language slot 9. After the copy it must point at the new classroom
  // slot, whose id is read back below rather than assumed to be 9.
  db.run_script(R"sql(
      UPDATE language_programs SET enabled = 1, session_minutes = 45;
      INSERT INTO language_schedule_slots VALUES (9, 'german', 7, 30, '[1,3]', 1, '2025-01-01');
      INSERT INTO language_sessions
        (slot_id, language, session_date, level, unit_slug, lesson_json, started_at)
      VALUES (9, 'german', '2025-01-06', 'A1', 'u', '{}', ''))sql");
  db::set_config(db, "agent", "codex");
  initialize(db);

  const SlotRow copied = slot_rows(db).at(0);
  EXPECT_TRUE(copied.active());
  EXPECT_EQ(copied.minutes_on(3), 45);
  EXPECT_EQ(db.one<std::int64_t>("SELECT classroom_slot_id FROM language_sessions"), copied.id);
  EXPECT_EQ(count(db, "classroom_programs WHERE agent = 'codex' AND NOT enabled"), 8);

  // Only the classroom copy is deleted here and the language slot is left in place, so an empty
  // list after the second run shows that study times are not copied again. The blank label is
  // filled in, while the agent stays codex although the desk's setting is now gemini.
  db.run_script("DELETE FROM classroom_schedule_slots; UPDATE classroom_programs SET label = ''");
  db::set_config(db, "agent", "gemini");
  initialize(db);
  EXPECT_THAT(slot_rows(db), testing::IsEmpty());
  EXPECT_EQ(program_row(db, "german").label, "German");
  EXPECT_EQ(program_row(db, "german").agent, "codex");
}

class ProgramSettings : public testing::Test {
 protected:
  /// Switches JavaScript on, with the keys of `changes` in place of the usual settings.
  std::string configure(std::string_view changes = "{}") {
    Json input = json::parse(R"({"subject_id": "javascript", "enabled": true, "agent": "claude",
                                 "model": "opus", "session_minutes": 30})");
    // update() replaces or adds top-level keys, so a case can also bring in a key that the usual
    // settings lack, such as weekly_minutes.
    input.update(json::parse(changes));
    return error_of([&] {
      configure_program(db, json::from_value<ConfigureClassroomInput>(input), "2026-03-02", now);
    });
  }

  // The text that error_of gives back when the call threw nothing, which lets success be compared
  // like any refusal.
  static constexpr auto accepted = "(nothing thrown)";
  Connection db = test::study_database();
  const Instant now = test::utc("2026-03-02T09:00");
};

TEST_F(ProgramSettings, SettingsReachTheClassAndTheStudyTimesDecideTheLength) {
  test::enrol(db, "javascript");
  // Monday carries its own 45 minutes. The request below still says 30, and the class's pace must
  // come out as 45.
  upsert_slot(db, {{}, "javascript", 7, 0, {1}, true, {{1, 45}}});
  test::install_script("my-tutor", "");
  ASSERT_EQ(configure(R"({"agent": "custom", "custom_agent_bin": " my-tutor --quiet "})"),
            accepted);

  EXPECT_EQ(generation_profile(program_row(db, "javascript")).custom_bin, "my-tutor --quiet");
  const auto configuration = domain::classes::current_configuration(db, "javascript").value();
  EXPECT_EQ(configuration.tutor.custom_agent_bin, "my-tutor --quiet");
  EXPECT_EQ(configuration.pace.session_minutes, 45);
  EXPECT_EQ(count(db, "classes WHERE status = 'active'"), 1);
}

TEST_F(ProgramSettings, ARefusalChangesNothing) {
  test::add_study_time(db, "javascript", "07:00");
  // An open session is needed for the case that disables the class. The study time before it lets
  // the other JavaScript cases get past the rule that a class needs one to be active.
  domain::sessions::plan(db, test::lesson_request(db, "javascript", "open"), now);
  // Both rows that the cases could alter are taken as one text, so a single comparison after the
  // loop covers them.
  const auto programs = [&] {
    return json::write(std::pair{program_row(db, "javascript"), program_row(db, "german")});
  };
  const auto before = programs();
  // The last case pairs an acceptable model with a bad level: the model must not be stored when
  // the level is refused. The quoted 'no such' counts as one program name, so quotes in the
  // command are honoured.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"subject_id": "latin"})",
       "This class is no longer on this desk. Open Classes to see what is."},
      {R"({"subject_id": "german", "agent": ""})",
       "Add a study time in this class's Schedule tab before activating it."},
      {R"({"model": "two words"})", "class agent or model is invalid"},
      {R"({"agent": "custom", "custom_agent_bin": " "})",
       "custom class agent needs a binary command"},
      {R"({"agent": "custom", "custom_agent_bin": "'no such' -x"})",
       "custom class agent binary not found: no program named \"no such\" is on the search path. "
       "Give its full path in the command."},
      {R"({"session_minutes": 481})", "class session length must be between 10 and 480 minutes"},
      {R"({"enabled": false})", "finish the active class session before disabling it"},
      {R"({"weekly_minutes": 60})",
       "language-only settings cannot be applied to an engineering subject"},
      {R"({"subject_id": "german", "enabled": false, "model": "haiku", "target_level": "C2"})",
       "language level must be A1, A2, B1, or B2"}};
  for (const auto& [changes, refusal] : cases) EXPECT_EQ(configure(changes), refusal);
  EXPECT_EQ(programs(), before);
}

TEST_F(ProgramSettings, ACustomCommandThatCannotStartSaysWhy) {
  test::add_study_time(db, "javascript", "07:00");
  const auto plain = test::sandbox_file("plain.py", "print('hi')\n", fs::perms::owner_read);
  // The system reports a missing interpreter as if the script itself were missing, so the message
  // has to come from reading the file's first line.
  const auto orphan =
      test::sandbox_file("orphan.py", "#!/missing/python9\nprint('hi')\n", fs::perms::owner_all);
  const auto windows =
      test::sandbox_file("crlf.sh", "#!/bin/sh\r\necho hi\r\n", fs::perms::owner_all);
  const auto bare = test::sandbox_file("bare.sh", "echo hi\n", fs::perms::owner_all);
  const auto folder = test::sandbox().string();
  const std::pair<std::string, std::string> cases[]{
      {plain, fmt::format("{0} is not executable. Make it so with `chmod +x {0}`, or put its "
                          "interpreter first in the command, as in `python3 {0}`.",
                          plain)},
      {orphan, fmt::format("{} starts with `#!/missing/python9`, but /missing/python9 cannot be "
                           "run. Install it, or correct the file's first line.",
                           orphan)},
      {windows, fmt::format("{} has Windows line endings (CRLF): its first line `#!/bin/sh` ends "
                            "in a carriage return, which the system reads as part of the program "
                            "it names. Save the file with Unix line endings (LF).",
                            windows)},
      {bare,
       fmt::format("{0} has no `#!` line to say which program runs it. Put one first, as in "
                   "`#!/bin/sh`, or put its interpreter first in the command, as in `sh {0}`.",
                   bare)},
      {folder,
       fmt::format("{} is a folder. Give the path of the program in it in the command.", folder)}};
  for (const auto& [command, why] : cases) {
    // Building the JSON from values escapes whatever characters the sandbox path contains.
    const auto changes = json::write(Json{{"agent", "custom"}, {"custom_agent_bin", command}});
    EXPECT_EQ(configure(changes), "custom class agent binary not found: " + why) << command;
  }
}

TEST_F(ProgramSettings, AProgrammeCannotBeSwitchedOnOrLengthenedIntoAnother) {
  Transaction write{db};
  // This slot has no durations of its own, so session_minutes decides its length: 31 minutes from
  // 07:00 end at 07:31 and run into German at 07:30, while 30 minutes just touch it.
  insert_slot(db, "javascript", {.weekdays = {1}, .hour = 7}, true, SlotSource::Planned);
  write.commit();
  test::add_study_time(db, "german", "07:30", 30, {1});

  constexpr auto overlap =
      "JavaScript & Browser on Monday at 07:00 overlaps German on Monday at 07:30 (30 min). Choose "
      "another time or shorten a session.";
  EXPECT_EQ(configure(R"({"session_minutes": 31})"), overlap);
  EXPECT_EQ(configure(), accepted);
  // The class is on by now, so the same check has to guard a longer session as well as the
  // switching on.
  EXPECT_EQ(configure(R"({"session_minutes": 31})"), overlap);
}

}  // namespace
}  // namespace reva::classroom
