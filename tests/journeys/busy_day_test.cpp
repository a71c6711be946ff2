// An archive made in the middle of a busy day, with work under way in several classes, comes back
// whole on a fresh desk, each lesson waiting paused for the learner.

#include <gmock/gmock.h>

#include "audio/discovery.hpp"
#include "storage/config.hpp"
#include "support/enrolment.hpp"
#include "support/sandbox.hpp"
#include "support/study.hpp"
#include "support/tutor.hpp"
#include "support/voices.hpp"

namespace reva::test {
namespace {

using testing::HasSubstr;

std::vector<std::string> subjects_of(const Json& rows) {
  std::vector<std::string> subjects;
  for (const auto& row : rows) subjects.push_back(row.at("subject_id").get<std::string>());
  std::ranges::sort(subjects);
  return subjects;
}

TEST(BusyDay, AnArchiveMadeWhileOneLessonIsVoicedAndAnotherWaitsComesBackOnAFreshDesk) {
  install_piper();
  for (const auto* voice : {"en_US-amy-medium", "en_US-joe-medium"}) {
    place_piper_voice(audio::voices_dir(Desk::data_folder()), voice);
  }
  Tutor tutor;
  Desk desk;
  // A class whose study time rang and was snoozed.
  enrol(desk, "javascript");
  book_daily(desk, "javascript", 30, 22);
  desk.call("get_app_state");
  Connection{Desk::database_file(), Connection::Mode::ReadWrite}.run(
      "UPDATE schedule_occurrences SET disposition = 'scheduled', fires_at = ?1 "
      "WHERE course_id = 'javascript' AND disposition IN ('scheduled', 'due')",
      time::rfc3339_millis(time::now() - std::chrono::minutes{1}));
  const Json ringing = desk.call("get_app_state").at("alarm");
  ASSERT_EQ(ringing.at("course_id"), "javascript");
  desk.call("snooze_alarm", {{"occurrenceId", ringing.at("occurrence_id")}, {"minutes", 15}});
  const auto snooze = "alarm_snooze:" + ringing.at("occurrence_id").get<std::string>();
  // A class whose Learn now was written and is left paused when the next class's lesson opens.
  enrol(desk, "system-design");
  book_daily(desk, "system-design", 30, 23);
  const Json paused = start_lesson(desk, "system-design");
  // A class that listens: its lesson is open, and its narration is being written.
  enrol(desk, "linux-bash", R"({"audio": {"enabled": true, "engine": "piper"}})");
  book_daily(desk, "linux-bash");
  tutor.hold("narration");
  const Json open = start_lesson(desk, "linux-bash");
  ASSERT_TRUE(eventually([&] { return !tutor.prompts("narration").empty(); }));

  ASSERT_EQ(desk.call("get_lesson_audio", {{"sessionId", open.at("session_id")}}).at("status"),
            "writing");
  const Json before = desk.call("get_app_state");
  const auto archive = files::read(desk.call("export_profile").at("path").get<std::string>());
  desk.quit();
  tutor.release("narration");
  fs::remove_all(Desk::data_folder());
  desk.restart();

  const Json document = {{"document", archive}, {"take", {{"programs", true}}}};
  EXPECT_EQ(desk.call("inspect_archive", {{"document", archive}}).at("refused"), nullptr);
  desk.call("import_profile", document);
  const Json after = desk.call("get_app_state");
  EXPECT_EQ(subjects_of(after.at("classroom_slots")), subjects_of(before.at("classroom_slots")));
  EXPECT_THAT(subjects_of(after.at("classroom_slots")),
              testing::ElementsAre("javascript", "linux-bash", "system-design"));
  Connection restored_db{Desk::database_file(), Connection::Mode::ReadOnly};
  EXPECT_TRUE(db::get_config(restored_db, snooze).has_value());
  const Json& restored = after.at("active_classroom_sessions");
  ASSERT_FALSE(restored.empty());
  for (const auto& lesson : restored) EXPECT_NE(lesson.at("lifecycle"), "active") << lesson;
  const Json audio = desk.call("get_lesson_audio", {{"sessionId", open.at("session_id")}});
  EXPECT_EQ(audio.at("status"), "failed");
  EXPECT_THAT(audio.at("error").get<std::string>(), HasSubstr("still under way when its profile"));
  for (const auto& [course, lesson] : {std::pair{"linux-bash", open}, {"system-design", paused}}) {
    const Json resumed = desk.call("resume_classroom_session", {{"subjectId", course}});
    EXPECT_EQ(resumed.at("lesson").at("session_id"), lesson.at("session_id")) << course;
  }
}

}  // namespace
}  // namespace reva::test
