/*
 * Clicks twice with the real pointer where the Learn now button stood, and checks that the lesson
 * begun by the first click survives the second. The tutor holds the lesson back, so that it is
 * still being prepared when the second click lands. The class is joined on a desk without a
 * window, which quits before the real one opens.
 */
#include <optional>
#include <thread>

#include <gmock/gmock.h>

#include "support/desk.hpp"
#include "support/focus.hpp"
#include "support/sandbox.hpp"
#include "support/tutor.hpp"
#include "window/screen.hpp"
#include "window/window_desk.hpp"

namespace reva::test {
namespace {

using namespace std::chrono_literals;

constexpr auto course = "system-design";

/// A class whose lesson the tutor is slow to write, in the real window.
class Start : public testing::Test {
 protected:
  Start() {
    tutor.hold("lesson");
    Desk unseen;
    join_class(unseen, course, "advisory");
    unseen.quit();
    desk.emplace();
  }

  Tutor tutor;
  const Screen screen;
  // Empty until the constructor's body fills it; a plain member would start the program before the
  // class was joined.
  std::optional<WindowDesk> desk;
};

TEST_F(Start, ASecondClickWhereLearnNowWasKeepsTheLessonBeingPrepared) {
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  const Json start = desk->evaluate(R"js(
    const find = (selector, text) =>
      [...document.querySelectorAll(selector)].find((each) => each.textContent.includes(text));
    const until = async (found) => {
      for (;;) {
        const each = found();
        if (each) return each;
        await new Promise((done) => setTimeout(done, 50));
      }
    };
    (await until(() => find('nav button, nav a', 'Classes'))).click();
    (await until(() => find('[aria-label="Choose a class"] button', 'System Design'))).click();
    const learn = await until(() => find('button.cta:not(:disabled)', 'Learn now'));
    learn.scrollIntoView({ block: 'center' });
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    const { x, y, width, height } = learn.getBoundingClientRect();
    return { x: x + width / 2, y: y + height / 2 };
  )js");
  const auto frame = screen.frame("main");
  // Page coordinates become screen ones by adding the window's corner. Dropping the fraction, as
  // from 412.5 to 412, keeps the point inside the button.
  const int x = frame.x + start["x"].get<int>();
  const int y = frame.y + start["y"].get<int>();

  // The two halves of a double click, with the lesson's preparation begun between them.
  screen.click(x, y);
  desk->evaluate(R"js(
    while (!document.querySelector('[aria-label="Lesson preparation"]'))
      await new Promise((done) => setTimeout(done, 20));
  )js");
  std::this_thread::sleep_for(300ms);
  screen.click(x, y);
  // A dialog that is not expected gives nothing to wait for, so it gets half a second to show
  // itself.
  std::this_thread::sleep_for(500ms);

  const Json shown = desk->evaluate(R"js(
    return {
      asked: document.querySelector('[role="alertdialog"]')?.textContent.trim() ?? '',
      preparing: Boolean(document.querySelector('[aria-label="Lesson preparation"]')),
    };
  )js");
  EXPECT_EQ(shown["asked"], "");
  EXPECT_EQ(shown["preparing"], true);
  const Json sessions = desk->call("get_app_state")["active_classroom_sessions"];
  // Checked before the first entry is read, since there may be none.
  ASSERT_EQ(sessions.size(), 1U);
  EXPECT_EQ(sessions[0]["subject_id"], course);
}

}  // namespace
}  // namespace reva::test
