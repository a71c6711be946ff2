// A learner makes a video of a finished lesson in the real window, with the real video tools, a
// scripted Claude Code and the stand-in narrator, and watches it play.

#include <gmock/gmock.h>

#include "audio/discovery.hpp"
#include "storage/config.hpp"
#include "support/sandbox.hpp"
#include "support/timetable.hpp"
#include "support/voices.hpp"
#include "video/fixture.hpp"
#include "video/machine_tools.hpp"
#include "video/scripted_claude.hpp"
#include "video/takes.hpp"
#include "video/tools/layout.hpp"
#include "window/screen.hpp"
#include "window/window_desk.hpp"

namespace reva::test {
namespace {

using namespace std::chrono_literals;

/// The HyperFrames that the install test keeps, in the desk's own tools folder, and the machine's
/// share of the tools. False when one of them is missing. The desk lies alone in its folder, and
/// writes out the templates it carries.
bool place_video_tools(const fs::path& data_dir) {
  const auto cache = build_folder() / "video-tools-cache";
  if (!fs::exists(cache / "state/hyperframes.json") || !place_machine_tools()) {
    return false;
  }
  const auto tools = video::tools::tools_dir(data_dir);
  files::make_folders(tools);
  fs::copy(cache, tools, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  return true;
}

/// The script helpers every step of the walk runs with.
constexpr std::string_view helpers = R"js(
  const until = async (find, what, tries = 600) => {
    for (let i = 0; i < tries; i++) {
      const found = find();
      if (found) return found;
      await new Promise((done) => setTimeout(done, 100));
    }
    throw new Error('not found: ' + what + ' in ' + document.querySelector('main')?.innerText);
  };
  const named = (each) => (each.getAttribute('aria-label') ?? each.textContent).replace(/\s+/g, ' ').trim();
  const button = (name, within = document) =>
    [...within.querySelectorAll('button')].find(
      (each) => named(each).includes(name) && !each.disabled && each.getAttribute('aria-disabled') !== 'true');
  const press = async (name, within) => (await until(() => button(name, within), name)).click();
  const tab = (name, within = document) => [...within.querySelectorAll('[role=tab]')].find((each) => named(each).includes(name));
  const heading = (text) => [...document.querySelectorAll('h1, h2, h3')].find((each) => each.textContent.includes(text));
)js";

class Walk : public testing::Test {
 protected:
  Walk() {
    video::test::install_scripted_claude();
    video::test::claude_answers();
    install_piper();
    place_piper_voice(audio::voices_dir(Desk::data_folder()), "en_US-amy-medium");
    tools = place_video_tools(Desk::data_folder());
    auto db = study_database();
    video::test::finished_lesson(db);
    db::set_config(db, "onboarded", "1");
  }

  Json step(std::string_view body) { return desk->evaluate(fmt::format("{}\n{}", helpers, body)); }
  /// Waits for a stage of the desk: true once the expression holds in the page.
  bool comes_to(std::string_view expression, std::chrono::seconds patience = 600s) {
    const auto script = fmt::format("{}\nreturn Boolean({});", helpers, expression);
    return eventually(
        [&] {
          if (desk->evaluate(script).get<bool>()) return true;
          std::this_thread::sleep_for(1s);
          return false;
        },
        patience);
  }
  std::string page_text() {
    return step("return document.querySelector('main')?.innerText ?? ''").get<std::string>();
  }
  /// The whole screen as a picture beside the build, to be looked at; the page has met no error.
  void snap(std::string_view name) {
    EXPECT_EQ(step("return document.body.innerText.includes('Something broke')"), false) << name;
    fmt::print("{} at {:.0f} s\n", name,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    const auto folder = build_folder() / "video-walk";
    files::make_folders(folder);
    run_tool("ffmpeg", {"-v", "error", "-y", "-f", "x11grab", "-video_size", "1440x900", "-i",
                        std::getenv("DISPLAY"), "-frames:v", "1",
                        (folder / fmt::format("{}.png", name)).string()});
  }

  void TearDown() override {
    if (HasFailure() && desk) snap("failed");
  }

  bool tools = false;
  const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  const Screen screen;
  std::optional<WindowDesk> desk;
};

TEST_F(Walk, AFinishedLessonBecomesAVideoThatPlays) {
  ASSERT_TRUE(tools)
      << "the kept HyperFrames, the npm package's Node or the headless shell is missing";
  desk.emplace();
  ASSERT_TRUE(screen.comes_to_show({"main"}));

  step(R"js(
    await press('Classes', document.querySelector('nav'));
    await press('JavaScript', await until(() => document.querySelector('nav[aria-label="Choose a class"]'), 'classes'));
    const record = await until(() => document.querySelector('[aria-label="JavaScript & Browser controls"]'), 'the class');
    (await until(() => tab('Lessons', record), 'the Lessons tab')).click();
    await press('Caching', record);
    await until(() => button('close lesson'), 'the lesson');
    await press('make video');
    const notice = await until(() => document.querySelector('[role=dialog]'), 'notice');
    return notice.textContent;
  )js");
  snap("1-cost-notice");
  step(R"js(
    const notice = document.querySelector('[role=dialog]');
    notice.querySelector('input[type=checkbox]').click();
    await press('continue to the brief', notice);
    await until(() => button('Start: stop at'), 'the brief');
  )js");
  snap("2-brief");

  step("await press('Start: stop at')");
  ASSERT_TRUE(comes_to("button('Approve words')")) << page_text();
  EXPECT_THAT(page_text(), testing::HasSubstr(video::test::plan().script.lines[0].spoken));
  snap("3-script");

  // The learner stops the sketch, which keeps the words approved, and resumes it.
  step("await press('Approve words')");
  ASSERT_TRUE(comes_to("button('Stop')")) << page_text();
  step("await press('Stop')");
  ASSERT_TRUE(comes_to("button('Resume')")) << page_text();
  EXPECT_THAT(page_text(), testing::HasSubstr("You stopped the sketch."));
  snap("4-sketch-stopped");
  step("await press('Resume')");
  ASSERT_TRUE(comes_to("button('Approve sketch')")) << page_text();
  snap("5-sketch");

  step("await press('Approve sketch')");
  ASSERT_TRUE(comes_to("button('Render final')")) << page_text();
  snap("6-preview");

  step("await press('Render final')");
  ASSERT_TRUE(comes_to("heading('The video is finished')")) << page_text();
  const auto played = step(R"js(
    const video = await until(() => document.querySelector('video'), 'the video');
    video.muted = true;
    await video.play();
    const from = video.currentTime;
    await new Promise((done) => setTimeout(done, 1500));
    return { from, to: video.currentTime, error: video.error?.message ?? null, paused: video.paused, duration: video.duration };
  )js");
  snap("7-final");
  EXPECT_EQ(played["error"], nullptr);
  EXPECT_GT(played["to"].get<double>(), played["from"].get<double>() + 0.5) << played;
  // What plays is the take's final video.
  std::optional<fs::path> final_video;
  for (const auto& entry : fs::recursive_directory_iterator(Desk::data_folder() / "video")) {
    if (entry.path().filename() == "final.mp4") final_video = entry.path();
  }
  ASSERT_TRUE(final_video);
  const auto seconds =
      std::stod(run_tool("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                                     "csv=p=0", final_video->string()}));
  EXPECT_NEAR(played["duration"].get<double>(), seconds, 0.1) << played;
  EXPECT_GT(seconds, 10);
}

}  // namespace
}  // namespace reva::test
