/*
 * Checks where the keyboard focus lands in the main window's page when keys are pressed or a
 * control is disabled. Scripts run with the helpers placed in front of them, which poll the page
 * and describe the focused element as its tag and text. Keys go through the machine's keyboard to
 * whichever window has the focus, so the tests wait for the main window to have it before they
 * begin.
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

/// Finds what the page shows, and says where its keyboard is.
constexpr std::string_view helpers = R"js(
  const until = async (find) => {
    for (let tries = 0; tries < 300; tries++) {
      const found = find();
      if (found) return found;
      await new Promise((done) => setTimeout(done, 50));
    }
    throw new Error('not found: ' + find);
  };
  const button = (text, within = document) =>
    [...within.querySelectorAll('button')].find((each) => each.textContent.includes(text));
  const focused = () => {
    const at = document.activeElement;
    return at && at !== document.body ? `${at.tagName}: ${at.textContent.trim()}` : 'the page';
  };
)js";

/// A learner's desk in the real window, driven by the keys of the machine's own keyboard.
class Keys : public testing::Test {
 protected:
  // Setup is completed through a desk without a window, so the tests deal with the app itself and
  // not with its first questions.
  Keys() {
    Desk unseen;
    unseen.call("complete_setup", {{"input", {{"escape_phrase", escape_phrase}}}});
    unseen.quit();
  }

  /// Runs a script with the helpers in the main window's page.
  Json run(std::string_view script) { return desk.evaluate(fmt::format("{}{}", helpers, script)); }

  /// Presses the keys, then waits until the focus is on the element whose text begins so.
  std::string press_to(const std::string& keys, std::string_view focus) {
    screen.press(keys);
    // `until` gives up after 300 tries of 50 ms, about 15 seconds. The empty catch swallows that
    // error, so the script still returns where the focus really is and the caller's expectation
    // shows it.
    return run(fmt::format(R"js(
        const wanted = {};
        try {{ await until(() => focused().startsWith(wanted)); }} catch {{}}
        return focused();
      )js",
                           json::write(focus)))
        .get<std::string>();
  }

  const Screen screen;
  // Declared after the screen, so it starts with the display in place and is destroyed before it.
  WindowDesk desk;
};

TEST_F(Keys, TheLessonsDownloadMenuGoesByArrowsEnterAndEscape) {
  {
    // The inner block closes this connection before the page is asked for the lesson.
    Connection db{Desk::database_file()};
    // A finished lesson from yesterday, whose title gives the "Read Closures" button its label.
    // The payload is bound to ?1, so its quotes and line breaks need no escaping in the SQL.
    db.run(R"sql(
        INSERT INTO classroom_sessions
          (subject_id, session_date, title, status, score, payload_json, prompt_version,
           started_at)
        VALUES ('javascript', date('now', '-1 days'), 'Closures', 'completed', 1, ?1, 'v1', ''))sql",
           json::write(Json{{"concept_id", 1},
                            {"concept_title", "Closures"},
                            {"category", "Functions"},
                            {"title", "Closures"},
                            {"markdown", "## Scope\n\nA closure keeps `count` alive."},
                            {"resources", Json::array()},
                            {"questions", Json::array()},
                            {"source", "claude"}}));
  }
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  ASSERT_TRUE(eventually([&] { return screen.focused() == "main"; }));
  // run() passes the script as an argument and not as the format pattern, so its braces stay
  // single here. The script leaves the focus on the closed menu's button, where the first key must
  // act.
  run(R"js(
    (await until(() => button('Progress', document.querySelector('nav')))).click();
    (await until(() => document.querySelector('button[aria-label="Read Closures"]'))).click();
    const lesson = await until(() => document.querySelector('[aria-label="Saved lesson"]'));
    (await until(() => button('download', lesson))).focus();
  )js");

  // Menu items are matched by how they begin, the download button by its whole text.
  const auto at = [](std::string_view text) { return testing::StartsWith(std::string{text}); };
  // Return opens the menu on its first item. With two items, the first Down reaches the last and
  // the second wraps round to the first; Escape closes the menu and gives the focus back to its
  // button.
  EXPECT_THAT(press_to("Return", "BUTTON: Lesson as PDF"), at("BUTTON: Lesson as PDF"));
  EXPECT_THAT(press_to("Down", "BUTTON: Questions as CSV"), at("BUTTON: Questions as CSV"));
  EXPECT_THAT(press_to("Down", "BUTTON: Lesson as PDF"), at("BUTTON: Lesson as PDF"));
  EXPECT_EQ(press_to("Escape", "BUTTON: download"), "BUTTON: download");
  EXPECT_FALSE(run("return Boolean(document.querySelector('[role=menu]'))").get<bool>());

  // Up on the closed menu opens it at the last item, so the Return that follows saves the
  // questions.
  EXPECT_THAT(press_to("Up", "BUTTON: Questions as CSV"), at("BUTTON: Questions as CSV"));
  EXPECT_EQ(press_to("Return", "BUTTON: download"), "BUTTON: download");
  const Json saved = run(R"js(
    return await until(() =>
      [...document.querySelectorAll('.toast')].map((each) => each.textContent)
        .find((text) => text.includes('Saved ')));
  )js");
  EXPECT_THAT(saved.get<std::string>(), testing::HasSubstr("-closures.csv in "));
}

TEST_F(Keys, EachStepOfTheBuilderTakesTheFocusToItsHeading) {
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  ASSERT_TRUE(eventually([&] { return screen.focused() == "main"; }));
  // Filling a field by script needs an input event sent with it. Continue is awaited until
  // enabled, since a disabled button cannot take the focus.
  run(R"js(
    (await until(() => button('Classes', document.querySelector('nav')))).click();
    (await until(() => button('New class'))).click();
    const builder = await until(() => document.querySelector('[aria-label="Class builder"]'));
    const fill = (field, text) => {
      field.value = text;
      field.dispatchEvent(new Event('input', { bubbles: true }));
    };
    fill(await until(() => builder.querySelector('input')), 'Python scripting');
    fill(builder.querySelector('textarea'), 'write and ship small tools in Python');
    await until(() => !button('Continue', builder).disabled);
    button('Continue', builder).focus();
  )js");

  EXPECT_EQ(press_to("Return", "H3"), "H3: Who writes the first draft?");
  // Focusing this button first also takes the focus off the old heading, so the H3 awaited next
  // can only be that of the following step.
  run("button('Write it yourself').focus();");
  EXPECT_EQ(press_to("Return", "H3"), "H3: Edit until it reads right");
  // From the heading, Tab goes on into the step.
  EXPECT_THAT(press_to("Tab", "BUTTON"), testing::StartsWith("BUTTON"));
}

TEST_F(Keys, AControlDisabledWhereItStandsLendsTheKeyboardToItsHeadingAndTakesItBack) {
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  ASSERT_TRUE(eventually([&] { return screen.focused() == "main"; }));
  // The test puts its own section into the real page, so the page's handling of focus is tried on
  // a control that nothing else touches. The focus moves some time after `disabled` changes, hence
  // the 300 ms before each reading.
  const Json seen = run(R"js(
    const place = document.createElement('section');
    place.innerHTML = '<h3>Checks</h3><div><button type="button">Read it back</button></div>';
    (await until(() => document.querySelector('main'))).prepend(place);
    const control = place.querySelector('button');
    control.focus();
    const settle = () => new Promise((done) => setTimeout(done, 300));
    const before = focused();
    control.disabled = true;
    await settle();
    const disabled = focused();
    control.disabled = false;
    await settle();
    const enabled = focused();
    place.remove();
    return [before, disabled, enabled];
  )js");
  // The readings in order: the button, its heading while the button is disabled, and the button
  // again once enabled, without any key pressed.
  EXPECT_EQ(seen, Json::array({"BUTTON: Read it back", "H3: Checks", "BUTTON: Read it back"}));
}

}  // namespace
}  // namespace reva::test
