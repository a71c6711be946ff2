// An archive made in the middle of a busy day, with work under way in several classes, comes back
// whole on a fresh desk, each lesson waiting paused for the learner.

#include <gmock/gmock.h>

#include "audio/discovery.hpp"
#include "base/lists.hpp"
#include "storage/config.hpp"
#include "support/enrolment.hpp"
#include "support/focus.hpp"
#include "support/own_class.hpp"
#include "support/sandbox.hpp"
#include "support/study.hpp"
#include "support/tutor.hpp"
#include "support/voices.hpp"
#include "video/scripted_claude.hpp"
#include "video/standin.hpp"
#include "video/takes.hpp"

namespace reva::test {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;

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

/// An archive exported at one moment of the day, with what the desk showed of itself then.
struct Moment {
  std::string name;
  std::string archive;
  std::vector<std::string> classes;
  std::vector<std::string> lessons;
  /// That of the strict lesson's check, which each answer typed moves on.
  Json typed;
  /// The own classes and the placement round, as the builder and the enrolment show them.
  Json held;
};

std::vector<std::string> lessons_of(const Json& state) {
  std::vector<std::string> lessons;
  for (const auto& row : state.at("active_classroom_sessions")) {
    lessons.push_back(row.at("session_id").get<std::string>());
  }
  std::ranges::sort(lessons);
  return lessons;
}

// Each archive is exported while some work of the day stands where it would be left: a lesson
// prepared ahead, a placement round half answered, the builder drafting an own class, a Learn now
// being written, a strict lesson holding the screen, and that lesson's check partly answered. Each
// is restored on a fresh desk with its classes, its own class free for the builder, its placement
// round as it was answered, and its lessons waiting there, paused, for Resume or a start.
TEST(BusyDay, AnArchiveMadeAtAnyMomentOfTheDayComesBackOnAFreshDeskWithItsClasses) {
  Tutor tutor;
  Desk desk;
  std::vector<Moment> moments;
  Json typed = 0;
  Json placement = nullptr;
  const auto held = [&](const Json& round) {
    return Json{{"own", desk.call("list_custom_courses")},
                {"round", round},
                {"placement", round.is_null() ? round : desk.call("get_placement_check", round)}};
  };
  const auto keep = [&](std::string name) {
    const Json state = desk.call("get_app_state");
    moments.push_back(
        {std::move(name), files::read(desk.call("export_profile").at("path").get<std::string>()),
         subjects_of(state.at("classroom_slots")), lessons_of(state), typed, held(placement)});
  };
  const auto asked = [&](std::string_view kind, std::size_t before) {
    return eventually([&] { return tutor.prompts(kind).size() > before; });
  };

  // A strict class whose study time is due, its lesson written when the system woke the desk.
  join_class(desk, "system-design", "strict");
  desk.quit();
  prepare_due_lesson();
  desk.restart();
  keep("a lesson prepared ahead");

  const Json draft = save_draft(desk, "german", R"({"entry": {"route": "diagnostic"}})");
  const Json round = desk.call("start_placement_check", {{"draftId", draft.at("id")},
                                                         {"expectedRevision", draft.at("revision")},
                                                         {"restart", false}});
  desk.call("save_placement_response", {{"draftId", draft.at("id")},
                                        {"roundId", round.at("round_id")},
                                        {"expectedRevision", round.at("revision")},
                                        {"questionId", round.at("questions").at(0).at("id")},
                                        {"response", {{"answer", "2"}, {"status", "answered"}}}});
  placement = {{"draftId", draft.at("id")}};
  keep("a placement round");

  const Json own = desk.call("create_custom_course",
                             {{"brief", json::to_value(rust_brief())}, {"origin", "manual"}})
                       .at("id");
  tutor.hold("course-draft");
  const auto drafting = desk.send("draft_custom_course", {{"id", own}});
  ASSERT_TRUE(asked("course-draft", 0));
  keep("a builder job");
  tutor.release("course-draft");
  desk.reply(drafting);

  enrol(desk, "javascript");
  book_daily(desk, "javascript", 30, 22);
  tutor.hold("lesson");
  const auto written = tutor.prompts("lesson").size();
  const auto learning = desk.send("start_classroom_session", {{"subjectId", "javascript"}});
  ASSERT_TRUE(asked("lesson", written));
  keep("a Learn now being written");
  tutor.release("lesson");
  desk.reply(learning);

  // The window is up, so that the strict lesson may hold the screen.
  desk.call("mark_frontend_ready");
  const Json strict = start_lesson(desk, "system-design");
  ASSERT_NE(desk.call("get_app_state").at("focus"), nullptr);
  ASSERT_EQ(desk.call("desktop:state").at("keyboard_held"), true);
  keep("a focus hold");
  typed = answer_check(desk, strict, 2).at("expectedRevision");
  ASSERT_GT(typed, 0);
  keep("a practice's answers typed");
  desk.quit();

  for (const auto& [name, archive, classes, lessons, revision, kept] : moments) {
    SCOPED_TRACE(name);
    fs::remove_all(Desk::data_folder());
    desk.restart();
    EXPECT_EQ(desk.call("inspect_archive", {{"document", archive}}).at("refused"), nullptr);
    desk.call("import_profile", {{"document", archive}, {"take", {{"programs", true}}}});
    const Json after = desk.call("get_app_state");
    EXPECT_EQ(subjects_of(after.at("classroom_slots")), classes);
    EXPECT_EQ(lessons_of(after), lessons);
    EXPECT_EQ(after.at("focus"), nullptr);
    // No tutor works on the fresh desk: the builder's draft that was under way is not.
    Json idle = kept;
    for (auto& own : idle.at("own")) own["working"] = nullptr;
    EXPECT_EQ(held(kept.at("round")), idle);
    for (const auto& own : idle.at("own")) {
      EXPECT_EQ(
          desk.call("draft_custom_course", {{"id", own.at("id")}}).at("draft").at("topics").size(),
          8);
    }
    for (const auto& lesson : after.at("active_classroom_sessions")) {
      EXPECT_NE(lesson.at("lifecycle"), "active") << lesson;
    }
    // Resume takes each written lesson, and a start writes again one whose writing the export
    // cut off; the strict lesson last, since it then holds the desk.
    for (const auto* course : {"javascript", "system-design"}) {
      const Json* lesson = lists::find(after.at("active_classroom_sessions"), course,
                                       [](const Json& row) { return row.at("subject_id"); });
      if (lesson == nullptr) continue;
      const bool written = lesson->at("preparation") == "written";
      const Json taken = desk.call(written ? "resume_classroom_session" : "start_classroom_session",
                                   {{"subjectId", course}})
                             .at("lesson");
      EXPECT_EQ(taken.at("session_id"), lesson->at("session_id")) << course;
      if (course == std::string_view{"system-design"}) {
        EXPECT_EQ(taken.at("check").at("revision"), revision);
      }
    }
    desk.quit();
  }
}

// A take of a finished lesson's video whose plan is made and whose script waits for the learner:
// its archive comes back on a fresh desk with the class and the lesson, which may be filmed again.
TEST(BusyDay, AnArchiveMadeWhileAVideoTakeWaitsBetweenItsStagesComesBackOnAFreshDesk) {
  video::test::install_scripted_claude();
  video::test::claude_answers();
  install_piper();
  place_piper_voice(audio::voices_dir(Desk::data_folder()), "en_US-amy-medium");
  video::test::place_found_tools(Desk::data_folder());
  const auto session = [] {
    auto db = study_database();
    return video::test::finished_lesson(db);
  }();
  Desk desk;
  enrol(desk, "javascript");
  book_daily(desk, "javascript", 30, 22);
  desk.call("acknowledge_video_consent", {{"version", 1}});
  const Json choices = {{"tier", "template"}};
  const Json confirm =
      desk.call("get_video_brief", {{"sessionId", session}, {"choices", choices}}).at("confirm");
  const Json request = {
      {"session_id", session},
      {"choices", choices},
      {"confirmed",
       {{"kind", confirm.at("kind")}, {"ticked", true}, {"cap_usd", confirm.at("cap_usd")}}}};
  const auto take = desk.call("start_video", {{"request", request}}).at("id");
  Json job;
  ASSERT_TRUE(eventually(
      [&] {
        job = desk.call("get_video_job", {{"id", take}});
        return job.at("status") != "running";
      },
      std::chrono::seconds{120}));
  ASSERT_EQ(job.at("status"), "awaiting") << job;
  ASSERT_EQ(job.at("stage"), "script") << job;
  const Json before = desk.call("get_app_state");
  const auto archive = files::read(desk.call("export_profile").at("path").get<std::string>());
  desk.quit();
  fs::remove_all(Desk::data_folder());
  desk.restart();

  EXPECT_EQ(desk.call("inspect_archive", {{"document", archive}}).at("refused"), nullptr);
  desk.call("import_profile", {{"document", archive}, {"take", {{"programs", true}}}});
  const Json after = desk.call("get_app_state");
  EXPECT_EQ(subjects_of(after.at("classroom_slots")), subjects_of(before.at("classroom_slots")));
  EXPECT_THAT(subjects_of(after.at("classroom_slots")), testing::ElementsAre("javascript"));
  // A take is this desk's own work, as its files are: the lesson comes back, and its video may
  // be made again.
  EXPECT_THAT(desk.call("list_lesson_videos", {{"sessionId", session}}), IsEmpty());
  EXPECT_EQ(desk.rejection("get_video_job", {{"id", take}}), "This video no longer exists.");
  EXPECT_EQ(
      desk.call("get_video_brief", {{"sessionId", session}, {"choices", choices}}).at("confirm"),
      confirm);
}

}  // namespace
}  // namespace reva::test
