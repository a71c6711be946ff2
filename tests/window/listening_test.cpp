/*
 * Plays a lesson's voiced dialogue in the window and checks that a segment that cannot be played
 * is read aloud in its place. The fixture voices the lesson with a Desk before the window opens;
 * the test then spoils one segment, presses Play and follows the player's line counter. A script
 * in the place of espeak-ng writes down what the page speaks, so played lines and spoken lines can
 * be told apart.
 */
#include <gmock/gmock.h>

#include "audio/discovery.hpp"
#include "support/bus.hpp"
#include "support/desk.hpp"
#include "support/enrolment.hpp"
#include "support/focus.hpp"
#include "support/sandbox.hpp"
#include "support/study.hpp"
#include "support/tutor.hpp"
#include "support/voices.hpp"
#include "window/screen.hpp"
#include "window/window_desk.hpp"

namespace reva::test {
namespace {

using namespace std::chrono_literals;

constexpr auto course = "linux-bash";
/// The third line of the scripted tutor's dialogue.
constexpr auto third_line =
    "That's the usual mix-up. The shell is the program inside it that reads your commands.";

/// A lesson whose dialogue was voiced with the stand-in Piper before the window opened.
class Listening : public testing::Test {
 protected:
  // The order matters: the scripts and voices have to be in place before the lesson starts, and
  // its audio has to be ready before the segments' folder is read and the window opens. A list of
  // voices is still answered by the real espeak-ng; any other call appends its text to the file
  // "spoken" as a line.
  Listening() {
    // The page's speech, which goes through espeak-ng on this system, is written down instead.
    install_script("espeak-ng", R"sh(
      [ "$1" != --voices ] || exec /usr/bin/espeak-ng --voices
      echo "$(cat)" >>"$HOME/spoken")sh");
    install_piper();
    for (const auto* voice : {"en_US-amy-medium", "en_US-joe-medium"}) {
      place_piper_voice(audio::voices_dir(Desk::data_folder()), voice);
    }
    Desk unseen;
    unseen.call("complete_setup", {{"input", {{"escape_phrase", escape_phrase}}}});
    enrol(unseen, course, R"({"audio": {"enabled": true, "engine": "piper"}})");
    book_daily(unseen, course);
    session_id = start_lesson(unseen, course)["session_id"];
    while (unseen.next_event("audio:state")["status"] != "ready") continue;
    // The folder is taken from the first line's file, as the other segments lie beside it.
    segments =
        fs::path{unseen.call("get_lesson_audio", {{"sessionId", session_id}})["lines"][0]["file"]
                     .get<std::string>()}
            .parent_path();
    unseen.quit();
    desk.emplace();
  }

  /// The player's line counter as it changes, until it comes back to the first line and stops.
  Json heard_through() {
    // Notes the counter only when it changes, looking every 50 ms for up to four minutes. The
    // first line reads 1 / 6 both at the start and at the end, so more than one entry must be
    // noted before an idle player counts as finished. When time runs out, the entries so far are
    // returned and show how far the dialogue came.
    return desk->evaluate(R"js(
      const seen = [];
      const counter = () => document.querySelector('.listen .who')?.textContent.trim();
      for (let waited = 0; waited < 240000; waited += 50) {
        const now = counter();
        if (now && seen.at(-1) !== now) seen.push(now);
        const idle = document.querySelector('.listen [aria-label="Play"]');
        if (seen.length > 1 && idle && now?.endsWith(' 1 / 6')) return seen;
        await new Promise((done) => setTimeout(done, 50));
      }
      return seen;
    )js");
  }

  Tutor tutor;
  Json session_id;
  fs::path segments;
  const SoundServer sound_server;
  const Screen screen;
  // Optional, because the window may open only once the lesson is voiced. As the last member it is
  // also destroyed first, before the screen, the sound server and the tutor.
  std::optional<WindowDesk> desk;
};

TEST_F(Listening, ADialoguePlaysThroughOnOneClickAndABadSegmentIsReadAloud) {
  // The files count from zero, so seg_002 is the third line, the one expected in "spoken".
  files::write_whole(segments / "seg_002.wav", "not a sound at all");
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  press(screen, *desk, "Resume Linux");
  press(screen, *desk, "listen");
  press(screen, *desk, "Play");

  EXPECT_EQ(heard_through(), json::parse(R"([
      "TEACHER · 1 / 6", "STUDENT · 2 / 6", "TEACHER · 3 / 6", "STUDENT · 4 / 6",
      "TEACHER · 5 / 6", "STUDENT · 6 / 6", "TEACHER · 1 / 6"])"));
  // The whole file is compared, so one more spoken line would fail as well.
  EXPECT_EQ(files::try_read(home() / "spoken"), fmt::format("{}\n", third_line))
      << "the other lines were played from their segments";
  EXPECT_EQ(desk->evaluate("return document.querySelector('.listen [role=alert]')?.textContent"),
            "The recording of line 3 did not play, so the line is read aloud instead.");
}

}  // namespace
}  // namespace reva::test
