/*
 * Turns the pages of a lesson history in the real window and checks that the pager button stays in
 * view. The fixture writes the lessons straight into the database, and the test drives the page
 * with scripts and the real pointer. After each turn it waits for the new range to appear, so that
 * the button's position is not read from the page before.
 */
#include <gmock/gmock.h>

#include "support/database.hpp"
#include "support/desk.hpp"
#include "support/focus.hpp"
#include "support/sandbox.hpp"
#include "window/screen.hpp"
#include "window/window_desk.hpp"

namespace reva::test {
namespace {

/// Forty lessons of an earlier build, five pages of history, in the real window.
class Progress : public testing::Test {
 protected:
  Progress() {
    {
      Desk unseen;
      unseen.call("complete_setup", {{"input", {{"escape_phrase", escape_phrase}}}});
      unseen.quit();
    }
    // Days 1 to 40 become dates from yesterday back to forty days ago, so no two lessons share a
    // date.
    Connection db{Desk::database_file()};
    for (int day = 1; day <= 40; ++day) {
      db.run(R"sql(
          INSERT INTO classroom_sessions
            (subject_id, session_date, title, score, status, payload_json, prompt_version,
             started_at)
          VALUES ('javascript', date('now', ?1), ?2, 0.8, 'completed', '{}', 'v1', ''))sql",
             fmt::format("-{} days", day), fmt::format("Closures {}", day));
    }
  }

  /// Waits for the history's range to read so, and says whether the pager is in the overview's
  /// view once the page is drawn.
  bool pager_shown_at(std::string_view range) {
    // The overview and the pager are looked up once, before the wait, so both must already be on
    // the page and outlast the turn. The wait has no end of its own: evaluate throws when its
    // patience runs out.
    return desk
        .evaluate(fmt::format(R"js(
      const overview = document.querySelector('[aria-label="Learning overview"]');
      const pager = document.querySelector('button[aria-label="Next history page"]');
      while (!overview?.textContent.includes({}))
        await new Promise((done) => setTimeout(done, 50));
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      const shown = overview.getBoundingClientRect();
      const {{ top, bottom }} = pager.getBoundingClientRect();
      return top >= shown.top && bottom <= shown.bottom;
    )js",
                              json::write(range)))
        .get<bool>();
  }

  const Screen screen;
  WindowDesk desk;
};

TEST_F(Progress, TurningAHistoryPageLeavesThePagerWhereItWas) {
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  desk.evaluate(R"js(
    [...document.querySelectorAll('nav button, nav a')]
      .find((each) => each.textContent.includes('Progress')).click();
    for (;;) {
      const overview = document.querySelector('[aria-label="Learning overview"]');
      if (overview?.textContent.includes('1–8 of 40')) {
        overview.scrollTop = overview.scrollHeight;
        return;
      }
      await new Promise((done) => setTimeout(done, 50));
    }
  )js");
  ASSERT_TRUE(pager_shown_at("1–8 of 40"));

  // Pressed where it stands, because scrolling it into view first would hide that it had moved.
  press(screen, desk, "Next history page", Place::AsItStands);
  ASSERT_TRUE(pager_shown_at("9–16 of 40"));
  press(screen, desk, "Next history page", Place::AsItStands);
  EXPECT_TRUE(pager_shown_at("17–24 of 40"));
}

}  // namespace
}  // namespace reva::test
