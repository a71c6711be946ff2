/*
 * Shows a lesson with pictures from a foreign host and checks that the page asks that host for
 * nothing, while diagrams, fonts and a local sound still work. A loopback server plays the foreign
 * host and records what reaches it. The lesson is written and started with a Desk first; the
 * window then opens on it, and two scripts report what was drawn, what could be played and whether
 * a direct fetch got through.
 */
#include <gmock/gmock.h>

#include "base/text.hpp"
#include "support/bus.hpp"
#include "support/desk.hpp"
#include "support/focus.hpp"
#include "support/loopback.hpp"
#include "support/sandbox.hpp"
#include "support/speaker.hpp"
#include "support/study.hpp"
#include "support/tutor.hpp"
#include "window/screen.hpp"
#include "window/window_desk.hpp"

namespace reva::test {
namespace {

using namespace std::chrono_literals;

constexpr auto course = "system-design";

/// The usual lesson, with pictures from another host as a tutor could write them.
std::string lesson_with_pictures_from(const std::string& origin) {
  auto lesson = Tutor::usual("lesson.md");
  const auto takeaways = lesson.find("## Key takeaways");
  // One picture is written in markdown, with a query in its address, and one as raw HTML, so both
  // ways into the page are covered. The heading has to be in the usual lesson: without it `find`
  // returns npos and `insert` throws.
  return lesson.insert(takeaways,
                       fmt::format("![The ring of replicas]({0}/markdown.png?answers=3-1-4)\n\n"
                                   "<img src=\"{0}/html.png\" alt=\"The ring again\">\n\n",
                                   origin));
}

TEST(Policy, ALessonLoadsNothingFromOutsideWhileItsDiagramsFontsAndMediaWork) {
  const Screen screen;
  const SoundServer sound_server;
  const Speaker speaker;
  Tutor tutor;
  const Loopback outside{[](const auto&) { return Loopback::Reply{.content_type = "image/png"}; }};
  // Set before the lesson is started below, since that is when the tutor is asked for it.
  tutor.answer("lesson", lesson_with_pictures_from(outside.origin()));
  {
    Desk unseen;
    join_class(unseen, course, "focused");
    start_lesson(unseen, course);
    unseen.quit();
  }
  const auto clip = Desk::data_folder() / "audio/lesson/clip.wav";
  files::make_folders(clip.parent_path());
  // A tone of three seconds, the length that the page reports further down.
  run_tool("ffmpeg", {"-f", "lavfi", "-i", "sine=r=8000", "-t", "3", clip});

  WindowDesk desk;
  // The lesson comes back on the screen by itself, since it holds the desk.
  const Json drawn = desk.evaluate(R"js(
    const until = async (found) => {
      while (!found()) await new Promise((next) => setTimeout(next, 100));
      return found();
    };
    const diagrams = await until(() => document.querySelectorAll('.mermaid-block svg').length >= 2 &&
                                       document.querySelectorAll('.mermaid-block svg'));
    await document.fonts.ready;
    return {
      diagrams: diagrams.length,
      pictures: [...document.querySelectorAll('.lesson img, img')].filter((picture) =>
        picture.src.startsWith('http://127.0.0.1')).map((picture) => picture.naturalWidth),
      words: ['The ring of replicas', 'The ring again'].filter((words) =>
        document.body.innerText.includes(words)),
      fonts: [...new Set([...document.fonts].filter((font) => font.status === 'loaded')
                                             .map((font) => font.family.replaceAll('"', '')))].sort(),
    };
  )js");
  // The script waits until at least two diagrams are drawn; this line makes sure that there are no
  // more.
  EXPECT_EQ(drawn["diagrams"], 2);
  // A picture from elsewhere is shown as its words, so the page never names its address.
  EXPECT_EQ(drawn["pictures"], Json::array());
  // Both descriptions have to be readable in the text, the one from markdown and the one from the
  // HTML picture.
  EXPECT_EQ(drawn["words"].size(), 2);
  EXPECT_THAT(drawn["fonts"].get<std::vector<std::string>>(), testing::Contains("Inter"));

  // The length is known once the sound's metadata has loaded, so nothing has to be played. A
  // refused fetch is turned into a word, so that both results come back in one answer.
  const auto heard = desk.evaluate(fmt::format(R"js(
    const sound = new Audio(await desk.invoke('plugin:path|media_url', {{ path: {} }}));
    await new Promise((done, fail) => {{
      sound.onloadedmetadata = done;
      sound.onerror = () => fail(sound.error.message);
    }});
    const fetched = await fetch('{}/fetched').then(() => 'fetched', () => 'refused');
    return [Math.round(sound.duration), fetched];
  )js",
                                               json::write(clip.string()), outside.origin()));
  EXPECT_EQ(heard, Json::parse(R"([3, "refused"])"));
  // The server's own record settles it: neither the pictures nor the fetch has reached it at any
  // time in the test.
  EXPECT_THAT(outside.requests(), testing::IsEmpty());
}

}  // namespace
}  // namespace reva::test
