/*
 * Fills a database with one finished lesson, opens the desk's window on it and clicks through the
 * page until the lesson has been saved as a PDF. What the test expects comes from three places:
 * the notice in the page, the file in the exports folder, and the text that pdftotext reads out of
 * it. The seeded row decides the file's name and the counts in the notice, so the payload and the
 * expectations have to change together.
 */
#include <gmock/gmock.h>

#include "storage/config.hpp"
#include "support/bus.hpp"
#include "support/database.hpp"
#include "support/desk.hpp"
#include "support/enrolment.hpp"
#include "support/sandbox.hpp"
#include "window/screen.hpp"
#include "window/window_desk.hpp"

namespace reva::test {
namespace {

/// A lesson of an earlier build with everything a lesson can hold: sections, a callout, code, a
/// table, a diagram, an exercise, links of every kind and questions with code in them.
void add_lesson(Connection& db) {
  // The index counts from zero, so 1 points at the choice "2". The payload holds this question
  // twice, which is where the "2 questions" of the notice come from.
  const Json question = {{"id", 1},
                         {"prompt", "What does this print?\n\n```js\nconsole.log(counter());\n```"},
                         {"choices", {"1", "2", "undefined"}},
                         {"correct_index", 1},
                         {"explanation", "The closure keeps `count`.\n\nIt is called twice."},
                         {"section", "Core mechanics"},
                         {"learning_objective", "Trace a closure"}};
  // The title becomes the end of the file's name: "Closures → the scope that stays" is filed as
  // "closures-the-scope-that-stays", the arrow and the spaces around it shrinking to one hyphen.
  // The line "A[counter] --> B[closure]" of the diagram is looked for word for word in the PDF.
  const Json payload = {
      {"concept_id", 1},
      {"concept_title", "Closures"},
      {"category", "Functions"},
      {"title", "Closures → the scope that stays"},
      {"markdown",
       "# Closures\n\n## Why this matters\n*~4 min · the stakes*\n\nA function keeps its scope. "
       "See [the guide](https://developer.mozilla.org/) or [this](javascript:alert(1)).\n\n"
       "> **Key idea:** the scope outlives the call.\n\n"
       "## Core mechanics\n```js\nfunction counter() {\n  let count = 0;\n  return () => "
       "++count;\n}\n```\n\n"
       "| call | count |\n|---|---|\n| first | 1 |\n| second | 2 |\n\n"
       "```mermaid\ngraph LR\n  A[counter] --> B[closure]\n```\n\n"
       "1. Make it\n2. Call it\n"},
      {"resources",
       {{{"title", "MDN"},
         {"url", "https://developer.mozilla.org/"},
         {"type", "docs"},
         {"why", "The reference"}},
        {{"title", "A trap"}, {"url", "javascript:alert(1)"}, {"type", "docs"}, {"why", ""}}}},
      {"review_notes", {"Checked against the reference."}},
      {"research_note", nullptr},
      {"questions", {question, question}},
      {"exercise",
       {{"title", "Build a counter"},
        {"instructions", "Write `counter` so that each call counts **one** more."},
        {"deliverable", "A function and two calls"},
        {"starter_code", "function counter() {}"},
        {"hints", {"Keep a variable outside", "Return a function"}}}},
      {"source", "claude"}};
  // The answers 0 and 1 are held against a correct index of 1 in both questions, so one is wrong
  // and one is right, which agrees with the score of 0.5. The session's date returns in the file's
  // name.
  db.run(R"sql(
      INSERT INTO classroom_sessions
        (id, subject_id, session_date, title, status, score, payload_json, response_json,
         prompt_version, started_at)
      VALUES (7, 'javascript', '2026-03-02', ?1, 'completed', 0.5, ?2, ?3, 'v1', '2026-03-02'))sql",
         payload["title"].get<std::string>(), json::write(payload), R"({"answers": [0, 1]})");
  // The test goes straight to the Progress button of the navigation, so the desk has to count as
  // set up already.
  db::set_config(db, "onboarded", "1");
}

TEST(LessonPdf, IsLaidOutInTheWindowAndFiledInItsClassFolder) {
  {
    // The connection lives in a block of its own, so it is gone before the window's desk opens the
    // same data.
    auto db = seeded_database();
    add_programs(db);
    add_lesson(db);
  }
  const Screen screen;
  // Declared after the screen and therefore destroyed before it, so the desk ends while the screen
  // still exists.
  WindowDesk desk;
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  // Each step polls up to 300 times, 100 ms apart, so it gives up after about half a minute with
  // an error that quotes the search that failed. The last step accepts any notice that is not
  // blank: an error then comes back at once and shows up in the failed comparison, where waiting
  // for "Saved " alone would only run out of time.
  const Json saved = desk.evaluate(R"js(
    const until = async (find) => {
      for (let tries = 0; tries < 300; tries++) {
        const found = find();
        if (found) return found;
        await new Promise((done) => setTimeout(done, 100));
      }
      throw new Error('not found: ' + find);
    };
    const button = (text, within = document) =>
      [...within.querySelectorAll('button')].find((each) => each.textContent.includes(text));
    (await until(() => button('Progress', document.querySelector('nav')))).click();
    (await until(() => button('the scope that stays'))).click();
    const lesson = await until(() => document.querySelector('section[aria-label="Saved lesson"]'));
    (await until(() => button('download', lesson))).click();
    // The menu floats over the whole window, outside the lesson it belongs to.
    (await until(() => button('Lesson as PDF'))).click();
    // The notice of the file, or the error that took its place.
    return await until(() =>
      [...document.querySelectorAll('.toast')]
        .map((each) => each.textContent).find((text) => text.includes('Saved ') || text.trim()),
    );
  )js");
  // With no documents folder, the notice names the folder in the data folder that it went to.
  EXPECT_THAT(saved.get<std::string>(),
              testing::HasSubstr(fmt::format(
                  "Saved js-2026-03-02-closures-the-scope-that-stays.pdf in ~/{}/exports/lessons/"
                  "JavaScript & Browser with 2 questions and the answer key.",
                  Desk::data_folder().lexically_relative(home()).string())));

  const auto pdf =
      Desk::data_folder() /
      "exports/lessons/JavaScript & Browser/js-2026-03-02-closures-the-scope-that-stays.pdf";
  // Everything below reads this file, so the test stops here if it is missing.
  ASSERT_TRUE(files::exists(pdf));
  EXPECT_TRUE(files::read(pdf).starts_with("%PDF-"));
  // A reader of the file hears the drawn diagram by its source, which lies unseen over it.
  const auto printed = run_tool("pdftotext", {pdf.string(), "-"});
  // The source text alone would not tell a drawn diagram from a failed one, so the next line also
  // asks that the message of a failure is absent.
  EXPECT_THAT(printed, testing::HasSubstr("A[counter] --> B[closure]"));
  EXPECT_THAT(printed, testing::Not(testing::HasSubstr("could not be drawn")));
  // Addresses and code read back as they were written.
  EXPECT_THAT(printed, testing::HasSubstr("https://developer.mozilla.org/"));
  // For the eye: the pages as pictures beside the build.
  const auto pictures = build_folder() / "lesson-pdf";
  // Pictures of an earlier run would satisfy the check at the end, so the folder is emptied first.
  files::remove(pictures);
  files::make_folders(pictures);
  // The pages are rendered at 60 dots an inch, and "page" is only the start of the names: pdftoppm
  // adds the page number and the ending.
  run_tool("pdftoppm", {"-png", "-r", "60", pdf.string(), (pictures / "page").string()});
  EXPECT_FALSE(files::names_in(pictures).empty());
}

}  // namespace
}  // namespace reva::test
