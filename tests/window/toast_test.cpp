#include <cstdlib>

#include <gmock/gmock.h>

#include "support/desk.hpp"
#include "support/focus.hpp"
#include "support/sandbox.hpp"
#include "support/tutor.hpp"
#include "window/screen.hpp"
#include "window/window_desk.hpp"

namespace reva::test {
namespace {

constexpr auto course = "system-design";

/// The class joined on a desk whose window has not yet opened.
void join_before_the_window() {
  Desk unseen;
  join_class(unseen, course, "advisory");
  unseen.quit();
}

/// `script` run once the lesson is resumed in the window, with a wait for what it finds
/// (`until`) and a button by its words (`button`).
std::string in_the_lesson(std::string_view script) {
  return R"js(
    const until = async (find) => {
      for (;;) {
        const found = find();
        if (found) return found;
        await new Promise((done) => setTimeout(done, 50));
      }
    };
    const button = (text) =>
      [...document.querySelectorAll('button')].find((each) => each.textContent.trim() === text);
    (await until(() => button('Resume'))).click();
  )js" + std::string{script};
}

/// The window on the screen, with the class's lesson written, not yet resumed in it. The class is
/// joined before the window opens, as the members are made in order.
class Toast : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(screen.comes_to_show({"main"}));
    desk.call("start_classroom_session", {{"subjectId", course}});
  }

  const Tutor tutor;
  const bool joined = (join_before_the_window(), true);
  const Screen screen;
  WindowDesk desk;
};

/// The main window as it shows now, as a picture beside the build, for the eye.
void picture(const std::string& name) {
  const auto pictures = build_folder() / "toast";
  files::make_folders(pictures);
  const auto size = fmt::format("{}x{}", Screen::bounds.width, Screen::bounds.height);
  run_tool("ffmpeg", {"-loglevel", "error", "-y", "-f", "x11grab", "-video_size", size, "-i",
                      std::getenv("DISPLAY"), "-frames:v", "1", (pictures / name).string()});
}

TEST_F(Toast, ThatComesLeavesTheChecksButtonWhereTheLearnerReachesForIt) {
  // Every question answered, and the lesson scrolled near its foot but not to its end: the check's
  // button stands 40 px above the window's foot.
  const Json before = desk.evaluate(in_the_lesson(R"js(
    const check = await until(() => document.querySelector('[aria-label="Knowledge check"]'));
    for (const question of check.querySelectorAll('fieldset'))
      question.querySelector('input[type="radio"]').click();
    const submit = await until(() => {
      const found = button('check and record evidence');
      return found && !found.disabled && found;
    });
    for (let round = 0; round < 20; round++) {
      const { bottom } = submit.getBoundingClientRect();
      if (Math.abs(innerHeight - 40 - bottom) < 1) break;
      submit.closest('main').scrollBy(0, bottom - (innerHeight - 40));
      await new Promise((done) => setTimeout(done, 100));
    }
    const { x, y, width, height, bottom } = submit.getBoundingClientRect();
    return { x: Math.round(x + width / 2), y: Math.round(y + height / 2),
             above: Math.round(innerHeight - bottom) };
  )js"));
  ASSERT_NEAR(before["above"].get<int>(), 40, 1);
  picture("before.png");

  const Json hit = desk.evaluate(fmt::format(R"js(
    dispatchEvent(new ErrorEvent('error', {{ message: 'The lesson could not be saved.' }}));
    while (!document.querySelector('.toast'))
      await new Promise((done) => setTimeout(done, 20));
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    const hit = document.elementFromPoint({}, {});
    return hit.closest('button')?.textContent.trim() ??
        hit.closest('[aria-label]')?.getAttribute('aria-label') ?? hit.tagName;
  )js",
                                             before["x"].get<int>(), before["y"].get<int>()));
  picture("toast.png");
  EXPECT_EQ(hit, "check and record evidence");

  // The real pointer, where the button stood before the toast came.
  const auto frame = screen.frame("main");
  screen.click(frame.x + before["x"].get<int>(), frame.y + before["y"].get<int>());
  const Json checked = desk.evaluate(R"js(
    const stage = () => document.querySelector('[aria-label="Lesson stages"] [aria-current="step"]');
    for (let tries = 0; tries < 100 && !stage()?.textContent.includes('Feedback'); tries++)
      await new Promise((done) => setTimeout(done, 50));
    return stage()?.textContent.trim() ?? '';
  )js");
  EXPECT_THAT(checked.get<std::string>(), testing::HasSubstr("Feedback"));
}

TEST_F(Toast, OverTheLessonPassesTheRealWheelOnAndIsReachedAndDismissedByKeys) {
  // The lesson read from its top, where a toast stands over its words.
  const Json toast = desk.evaluate(in_the_lesson(R"js(
    await until(() => document.querySelector('[aria-label="Knowledge check"]'));
    dispatchEvent(new ErrorEvent('error', { message: 'The lesson could not be saved.' }));
    const shown = await until(() => document.querySelector('.toast'));
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    const { x, y, width, height } = shown.getBoundingClientRect();
    const middle = { x: Math.round(x + width / 2), y: Math.round(y + height / 2) };
    shown.parentElement.style.pointerEvents = 'none';
    const beneath = document.elementFromPoint(middle.x, middle.y)?.closest('main') !== null;
    shown.parentElement.style.pointerEvents = '';
    return { ...middle, beneath, scrolled: document.querySelector('main').scrollTop };
  )js"));
  ASSERT_TRUE(toast["beneath"].get<bool>());

  // The real wheel, turned over the toast.
  const auto frame = screen.frame("main");
  for (int step = 0; step < 3; ++step)
    screen.click(frame.x + toast["x"].get<int>(), frame.y + toast["y"].get<int>(), 5);
  const Json scrolled = desk.evaluate(fmt::format(R"js(
    const main = document.querySelector('main');
    for (let tries = 0; tries < 40 && main.scrollTop <= {}; tries++)
      await new Promise((done) => setTimeout(done, 50));
    return main.scrollTop;
  )js",
                                                  toast["scrolled"].get<double>()));
  EXPECT_GT(scrolled.get<double>(), toast["scrolled"].get<double>());
  picture("wheeled.png");

  screen.press("F6");
  const Json focused = desk.evaluate(R"js(
    for (let tries = 0; tries < 40 && !document.activeElement?.matches('.toast'); tries++)
      await new Promise((done) => setTimeout(done, 50));
    return document.activeElement?.getAttribute('role') ?? '';
  )js");
  EXPECT_EQ(focused, "alert");
  screen.press("Escape");
  const Json left = desk.evaluate(R"js(
    for (let tries = 0; tries < 40 && document.querySelector('.toast'); tries++)
      await new Promise((done) => setTimeout(done, 50));
    return { toast: document.querySelector('.toast') !== null,
             lesson: document.querySelector('[aria-label="Knowledge check"]') !== null };
  )js");
  EXPECT_EQ(left, Json({{"toast", false}, {"lesson", true}}));
}

}  // namespace
}  // namespace reva::test
