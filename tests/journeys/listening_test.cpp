/*
 * Follows a lesson's narration through the desk's commands and events, from the dialogue that the
 * tutor writes to the sound files of its lines. The tests enrol with a listening choice, start a
 * lesson, read audio:state events until the narration ends, then ask for the stored record. Events
 * are consumed in order, so a test that sets off two narrations drains the first before it asks
 * for the second. Failed voices, failed dialogues, refused starts and a kill halfway are covered
 * as well as the plain run.
 */
#include <gmock/gmock.h>

#include "audio/discovery.hpp"
#include "base/text.hpp"
#include "support/database.hpp"
#include "support/enrolment.hpp"
#include "support/sandbox.hpp"
#include "support/study.hpp"
#include "support/tutor.hpp"
#include "support/voices.hpp"

namespace reva::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

const std::string course = "linux-bash";

/// A learner of the Linux course who listens to the lessons with Piper.
class Listening : public testing::Test {
 protected:
  // Only these two voices are placed. The failing-voice test relies on en_US-ryan-high being
  // absent.
  Listening() {
    install_piper();
    for (const auto* voice : {"en_US-amy-medium", "en_US-joe-medium"}) {
      place_piper_voice(audio::voices_dir(Desk::data_folder()), voice);
    }
  }

  // The argument is JSON text spliced in unquoted as the value of "audio", so it must be a whole
  // object: {"enabled": false} becomes {"audio": {"enabled": false}}. The doubled braces are fmt's
  // escape for single ones.
  void join(std::string_view listening) {
    enrol(desk, course, fmt::format(R"({{"audio": {}}})", listening));
    book_daily(desk, course);
  }

  /// The statuses of the events for the session, waiting for the one that ends the narration.
  std::vector<std::string> narrated(const Json& session_id) {
    std::vector<std::string> statuses;
    // The empty check comes first because back() on an empty vector is undefined. Any status but
    // these two ends the loop, so a failure ends it as surely as "ready" does.
    while (statuses.empty() || statuses.back() == "writing" || statuses.back() == "rendering") {
      const Json notice = desk.next_event("audio:state");
      EXPECT_EQ(notice["session_id"], session_id);
      statuses.push_back(notice["status"].get<std::string>());
    }
    return statuses;
  }

  // Gives null for a session that has no narration record, which several tests use to show that
  // nothing was stored.
  Json audio_of(const Json& session_id) {
    return desk.call("get_lesson_audio", {{"sessionId", session_id}});
  }

  // Declared before the desk, so the tutor is built first and destroyed last, and outlives the
  // desk that asks it for answers.
  Tutor tutor;
  Desk desk;
};

TEST_F(Listening, APreparedLessonBecomesATwoVoiceDialogue) {
  join(R"({"enabled": true, "engine": "piper"})");
  const Json id = start_lesson(desk, course)["session_id"];
  EXPECT_THAT(narrated(id), ElementsAre("writing", "rendering", "ready"));

  const Json audio = audio_of(id);
  EXPECT_EQ(audio["status"], "ready");
  EXPECT_EQ(audio["teacher_voice"], "en_US-amy-medium");
  EXPECT_EQ(audio["student_voice"], "en_US-joe-medium");
  EXPECT_FALSE(audio["speak"]);
  // An assertion that stops the test, since the loop below would pass on an empty list without
  // checking a file.
  ASSERT_EQ(audio["lines"].size(), 6);
  for (const auto& line : audio["lines"]) {
    EXPECT_THAT(files::read(line["file"].get<std::string>()), testing::StartsWith("RIFF"));
  }
  // The engine's calls are logged one to a line, so this shows both the alternating voices and
  // that each of the six lines was voiced once, in order.
  EXPECT_THAT(text::lines(text::trim(files::read(home() / "piper-calls"))),
              ElementsAre(HasSubstr("amy"), HasSubstr("joe"), HasSubstr("amy"), HasSubstr("joe"),
                          HasSubstr("amy"), HasSubstr("joe")));

  const auto prompt = tutor.prompts("narration").at(0);
  // The talk runs half the lesson's time, 15 of 30 minutes, and 2100 words over 15 minutes comes
  // to 140 a minute.
  EXPECT_THAT(prompt, HasSubstr("30 minutes, so the conversation should run about 15 minutes"));
  EXPECT_THAT(prompt, HasSubstr("- 42 to 62 turns, about 2100 words in all."));
  EXPECT_THAT(prompt, HasSubstr("---LESSON START---\n# "));

  desk.call("write_lesson_audio", {{"sessionId", id}});
  desk.quit();
  // Counted after the desk has quit, when it can no longer add a prompt, so a late second writing
  // would not be missed.
  EXPECT_EQ(tutor.prompts("narration").size(), 1) << "a ready dialogue is never written again";
}

TEST_F(Listening, AClassThatDoesNotListenIsNarratedOnlyWhenAsked) {
  join(R"({"enabled": false})");
  const Json id = start_lesson(desk, course)["session_id"];
  EXPECT_EQ(audio_of(id), nullptr);

  // The command answers null straight away; the outcome arrives through the events.
  EXPECT_EQ(desk.call("write_lesson_audio", {{"sessionId", id}}), nullptr);
  // No "rendering" here: the system engine makes no files, so the lines are ready as soon as they
  // are written.
  EXPECT_THAT(narrated(id), ElementsAre("writing", "ready"));
  const Json audio = audio_of(id);
  EXPECT_EQ(audio["engine"], "system");
  EXPECT_TRUE(audio["speak"]);
  EXPECT_EQ(audio["lines"][1]["file"], nullptr);
}

TEST_F(Listening, ALessonReadByTheDeskIsVoicedAgainWithTheEngineTheClassChoseSince) {
  join(R"({"enabled": false})");
  const Json id = start_lesson(desk, course)["session_id"];
  desk.call("write_lesson_audio", {{"sessionId", id}});
  EXPECT_THAT(narrated(id), ElementsAre("writing", "ready"));
  // "class_engine" is the class's choice now, while "engine" is what the record was made with. The
  // two part when the choice changes after a narration.
  EXPECT_EQ(audio_of(id)["class_engine"], "system");

  const Json piper{
      {"enabled", true}, {"engine", "piper"}, {"teacher_voice", ""}, {"student_voice", ""}};
  desk.call("set_class_audio", {{"courseId", course}, {"preference", piper}});
  EXPECT_EQ(audio_of(id)["class_engine"], "piper");
  // The record is already ready, but its engine differs from the class's, so the same command that
  // leaves a matching dialogue alone makes this one again.
  desk.call("write_lesson_audio", {{"sessionId", id}});
  EXPECT_THAT(narrated(id), ElementsAre("writing", "rendering", "ready"));
  const Json audio = audio_of(id);
  EXPECT_EQ(audio["engine"], "piper");
  EXPECT_FALSE(audio["speak"]);
  EXPECT_THAT(files::read(audio["lines"][0]["file"].get<std::string>()),
              testing::StartsWith("RIFF"));
}

TEST_F(Listening, AStartThatCannotBeginSaysWhy) {
  join(R"({"enabled": false})");
  tutor.hold("lesson");
  // Sent without waiting for the answer, because the tutor holds the lesson back and a plain call
  // would block here.
  const auto starting = desk.send("start_classroom_session", {{"subjectId", course}});
  // Once the tutor has been asked, the session's row exists while its lesson is still unprepared,
  // which is the state the first case needs.
  ASSERT_TRUE(eventually([&] { return !tutor.prompts("lesson").empty(); }));
  const Json unprepared =
      Connection{Desk::database_file()}.one<std::string>("SELECT id FROM study_sessions");

  const std::pair<Json, std::string> starts[] = {
      {unprepared, "This lesson is not prepared yet."},
      {"study-none", "This lesson is no longer on this desk. Open Classes to see what is."},
      {"..", "This session's id cannot name a folder for its audio."}};
  for (const auto& [session_id, why] : starts) {
    EXPECT_EQ(desk.call("write_lesson_audio", {{"sessionId", session_id}}), nullptr);
    // The whole event is compared, so a refused start must send exactly these three fields. The
    // command itself is not rejected.
    EXPECT_EQ(desk.next_event("audio:state"),
              (Json{{"session_id", session_id}, {"status", "failed"}, {"error", why}}));
  }
  EXPECT_EQ(audio_of(unprepared), nullptr);
  // The hold must be lifted before the reply is awaited, or the start could never finish.
  tutor.release("lesson");
  desk.reply(starting);
}

TEST_F(Listening, ANarrationCutOffByAKillIsMadeAgainAtTheNextStart) {
  join(R"({"enabled": true, "engine": "piper"})");
  // While this file exists the engine does not finish, which keeps the narration in "rendering"
  // until the kill.
  files::write_whole(home() / "piper-hold", "");
  const Json id = start_lesson(desk, course)["session_id"];
  // The lines are stored while the engine starts, so the kill waits for both.
  ASSERT_TRUE(eventually([&] {
    if (!files::exists(home() / "piper-calls")) return false;
    const Json stored = audio_of(id);
    return stored.is_object() && stored["lines"].size() == 6;
  }));
  desk.kill();
  // Removed before the restart, or the narration made again would be held as well.
  files::remove(home() / "piper-hold");

  // Nothing tells the cut as a failure: the start makes it again by itself.
  desk.restart();
  EXPECT_THAT(narrated(id), ElementsAre("writing", "rendering", "ready"));
  const Json again = audio_of(id);
  EXPECT_EQ(again["error"], nullptr);
  EXPECT_EQ(again["lines"].size(), 6);
  EXPECT_FALSE(again["speak"]);
  // Two prompts show that the dialogue is written afresh after the kill, not only voiced from the
  // stored lines.
  EXPECT_EQ(tutor.prompts("narration").size(), 2);
}

TEST_F(Listening, AVoiceThatFailsLeavesTheLinesForTheSystemVoice) {
  join(R"({"enabled": true, "engine": "piper", "teacher_voice": "en_US-ryan-high"})");
  const Json id = start_lesson(desk, course)["session_id"];
  EXPECT_THAT(narrated(id), ElementsAre("writing", "rendering", "failed"));
  const Json audio = audio_of(id);
  EXPECT_EQ(audio["error"],
            "the voice failed, the desk reads the lines itself: the voice en_US-ryan-high is not "
            "downloaded");
  EXPECT_EQ(audio["lines"].size(), 6);
  // The written lines survive the failed voice, so the desk can still speak them.
  EXPECT_TRUE(audio["speak"]);
}

TEST_F(Listening, ADialogueThatIsNotWrittenFailsTheRecord) {
  join(R"({"enabled": true, "engine": "piper"})");
  tutor.answer("narration", R"({"lines": []})");
  const Json first = start_lesson(desk, course)["session_id"];
  EXPECT_THAT(narrated(first), ElementsAre("writing", "failed"));
  EXPECT_EQ(audio_of(first)["error"], "the tutor returned no lines");

  tutor.answer("narration", "I would rather talk about something else.");
  // An answer that is not JSON is sent back to the tutor for repair, so both answers must be
  // unusable for the writing to fail.
  tutor.answer("json-repair", "Still no JSON here.");
  // A failed record does not block another try: the same command starts again from "writing".
  desk.call("write_lesson_audio", {{"sessionId", first}});
  EXPECT_THAT(narrated(first), ElementsAre("writing", "failed"));
  EXPECT_THAT(audio_of(first)["error"].get<std::string>(),
              testing::StartsWith("the dialogue was not written: "));
  EXPECT_THAT(tutor.prompts("json-repair").at(0), HasSubstr("no complete JSON value"));
}

TEST_F(Listening, TheListeningChoiceOfAClass) {
  EXPECT_EQ(
      desk.call("get_class_audio", {{"courseId", course}}),
      json::parse(R"({"enabled": false, "engine": "", "teacher_voice": "", "student_voice": ""})"));
  join(R"({"enabled": false})");
  const Json choice{{"enabled", true},
                    {"engine", "kokoro"},
                    {"teacher_voice", "af_heart"},
                    {"student_voice", "someone"}};
  // The voice "someone" is kept as given: names of voices are not checked when the choice is
  // stored, only the engine is.
  EXPECT_EQ(desk.call("set_class_audio", {{"courseId", course}, {"preference", choice}}), choice);
  EXPECT_EQ(desk.call("get_class_audio", {{"courseId", course}}), choice);
  Json odd = choice;
  odd["engine"] = "Piper";
  // Engine names are matched by case, so "Piper" is refused although "piper" is known.
  EXPECT_EQ(desk.rejection("set_class_audio", {{"courseId", course}, {"preference", odd}}),
            "unknown engine Piper");
  EXPECT_EQ(desk.call("get_lesson_audio", {{"sessionId", "study-none"}}), nullptr);
}

}  // namespace
}  // namespace reva::test
