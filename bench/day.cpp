// The memory of the desktop program after a day of use in the real window, against the same desk
// idle: every screen shown, and fifty past lessons opened from Progress and closed again; the web
// view's after three hundred lessons studied through the page, against that after thirty, alone
// and with every screen between them; and the web view's once the window has stayed closed,
// against a new desk's.

#include <thread>

#include <gtest/gtest.h>

#include "base/error.hpp"
#include "base/text.hpp"
#include "bench/processes.hpp"
#include "bench/profiles.hpp"
#include "bench/report.hpp"
#include "support/bus.hpp"
#include "support/sandbox.hpp"
#include "window/screen.hpp"
#include "window/window_desk.hpp"

namespace reva::bench {
namespace {

/// Enough in the short run to turn a page of the history too.
const int lessons_opened = sized(50, 10);
/// For the screen to be drawn, and what was let go to be given back.
const std::chrono::seconds settling_time{sized(3, 1)};

/// Waits in the page for `test` to answer something, and answers it.
constexpr std::string_view helpers = R"js(
  const until = (test) => new Promise((done, fail) => {
    const started = Date.now();
    const look = () => {
      const found = test();
      if (found) return done(found);
      if (Date.now() - started > 30000) {
        return fail(new Error(`never came: ${test}, on ${document.body.innerText.slice(0, 400)}`));
      }
      setTimeout(look, 20);
    };
    look();
  });
  const pause = (ms) => new Promise((done) => setTimeout(done, ms));
  const show = async (label) => {
    const buttons = [...document.querySelectorAll('nav[aria-label="Main navigation"] button')];
    buttons.find((button) => button.textContent.includes(label)).click();
    await until(() => document.querySelector('nav [aria-current=page]')?.textContent.includes(label));
  };
)js";

/// Each screen of the main window in turn, given time to load what it shows.
constexpr std::string_view every_screen = R"js(
  for (const label of ['Today', 'Classes', 'Progress', 'Logs', 'Settings', 'Today']) {
    await show(label);
    await pause(500);
  }
)js";

/// Opens a past lesson from Progress in the lesson screen, and closes it again. While a page of the
/// history is on its way, its buttons wait where they stand, marked as unavailable.
constexpr std::string_view open_and_close = R"js(
  const history = () => document.querySelector('section[aria-label="Lesson history"]');
  const ready = (button) => !button.disabled && button.getAttribute('aria-disabled') !== 'true';
  const readable = () => [...(history()?.querySelectorAll('button[aria-label^="Read "]') ?? [])]
      .filter(ready);
  const onPage = (number) => [...(history()?.querySelectorAll('.status-line') ?? [])]
      .some((line) => line.textContent.trim().startsWith(`Page ${number} /`));
  await show('Progress');
  for (let page = 0; page < {{page}}; ++page) {
    await until(() => onPage(page + 1) && readable()[0]);
    const next = history().querySelector('button[aria-label="Next history page"]');
    await until(() => ready(next));
    next.click();
    await until(() => onPage(page + 2) && readable()[0]);
  }
  (await until(() => readable()[{{place}}])).click();
  const closing = () => [...document.querySelectorAll('button')]
      .find((button) => button.textContent.includes('close lesson'));
  await until(closing);
  await pause(200);
  closing().click();
  await until(() => !closing() && document.querySelector('nav [aria-current=page]'));
)js";

struct Memory {
  double total = 0;
  double desk = 0;
  /// Heaps and stacks alone, which tell what was kept from what other programs shared.
  double total_anonymous = 0;
  double desk_anonymous = 0;
};

Memory memory_of(pid_t desk) {
  return {.total = group_megabytes(desk),
          .desk = process_megabytes(desk),
          .total_anonymous = group_anonymous_megabytes(desk),
          .desk_anonymous = anonymous_megabytes(desk)};
}

TEST(Speed, Day) {
  const test::Screen screen;
  const test::Keyring keyring;
  install(Profile::FiveYears);
  test::WindowDesk desk;
  const auto run = [&](std::string_view script) {
    desk.evaluate(fmt::format("{}\n{}", helpers, script));
  };
  run("await until(() => document.querySelector('nav [aria-current=page]'))");
  std::this_thread::sleep_for(settling_time);
  const Memory idle = memory_of(desk.pid());

  run(every_screen);
  // Each a different lesson, from the newest back.
  constexpr int page_size = 8;
  for (int lesson = 0; lesson < lessons_opened; ++lesson) {
    run(text::fill(open_and_close, {{"page", std::to_string(lesson / page_size)},
                                    {"place", std::to_string(lesson % page_size)}}));
  }
  run(every_screen);
  std::this_thread::sleep_for(settling_time);
  const Memory used = memory_of(desk.pid());

  fmt::print(
      "A day of use: all processes {:.0f} MB idle, {:.0f} MB after; the desk's own process {:.0f} "
      "MB idle, {:.0f} MB after, the web view's {:.0f} MB idle, {:.0f} MB after\n",
      idle.total, used.total, idle.desk, used.desk, idle.total - idle.desk, used.total - used.desk);
  fmt::print(
      "Their heaps and stacks: the desk's {:.0f} MB idle, {:.0f} MB after, the web view's "
      "{:.0f} MB idle, {:.0f} MB after\n",
      idle.desk_anonymous, used.desk_anonymous, idle.total_anonymous - idle.desk_anonymous,
      used.total_anonymous - used.desk_anonymous);
  const double ratio = used.total / idle.total;
  report({fmt::format("memory after a day of use (every screen, {} lessons opened and closed)",
                      lessons_opened),
          "", fmt::format("{:.2f} times ({:.0f} against {:.0f} MB)", ratio, used.total, idle.total),
          "1.2 times the idle desk", ratio <= 1.2});
}

/// One lesson of the learner's own through the page: started from its class, answered, submitted
/// and left again.
constexpr std::string_view one_lesson = R"js(
  await show('Classes');
  const pick = () => [...document.querySelectorAll('nav[aria-label="Choose a class"] button')]
      .find((button) => button.textContent.includes('System Design'));
  (await until(pick)).click();
  const start = () => [...document.querySelectorAll('button')].find((button) =>
      /^(Learn now|Revisit|Resume|Start.*)$/.test(button.textContent.trim()) && !button.disabled);
  (await until(start)).click();
  const sets = () => [...document.querySelectorAll('section[aria-label="Knowledge check"] fieldset')];
  await until(() => sets().length >= 5 && sets()[4].querySelectorAll('input[type=radio]').length > 3);
  [1, 2, 0, 3, 1].forEach((choice, at) => sets()[at].querySelectorAll('input[type=radio]')[choice].click());
  const submit = () => [...document.querySelectorAll('button')]
      .find((button) => button.textContent.trim() === 'check and record evidence' && !button.disabled);
  (await until(submit)).click();
  await until(() => document.body.innerText.includes('evidence recorded'));
  // The way back takes presses once the recorded check has settled on the screen.
  const back = () => [...document.querySelectorAll('button')]
      .filter((button) => button.textContent.trim() === 'return to classroom' &&
          button.getAttribute('aria-disabled') !== 'true').pop();
  (await until(back)).click();
  await until(() => document.querySelector('nav [aria-current=page]'));
)js";

/// The web view's heaps after many lessons through the page, against those after the first few,
/// by when its caches are full: what the page keeps of each lesson shows as the difference.
TEST(Speed, Lessons) {
  const int early = sized(30, 2);
  const int late = sized(300, 4);
  const test::Screen screen;
  const test::Keyring keyring;
  install(Profile::New);
  test::WindowDesk desk{{"--debug-day"}};
  const auto run = [&](std::string_view script) {
    desk.evaluate(fmt::format("{}\n{}", helpers, script));
  };
  run("await until(() => document.querySelector('nav [aria-current=page]'))");
  int done = 0;
  const auto web_view_after = [&](int lessons) {
    for (; done < lessons; ++done) run(one_lesson);
    std::this_thread::sleep_for(settling_time);
    const Memory memory = memory_of(desk.pid());
    return memory.total_anonymous - memory.desk_anonymous;
  };
  const double after_early = web_view_after(early);
  const double after_late = web_view_after(late);
  fmt::print("The web view's heaps and stacks: {:.0f} MB after {} lessons, {:.0f} MB after {}\n",
             after_early, early, after_late, late);
  const double ratio = after_late / after_early;
  report({fmt::format("the web view's memory after {} lessons through the page", late), "",
          fmt::format("{:.2f} times ({:.0f} against {:.0f} MB after {})", ratio, after_late,
                      after_early, early),
          fmt::format("1.1 times that after {}", early), ratio <= 1.1});
}

/// Months in the menu bar, sped up: lessons with every screen between them, and the window closed
/// until the desk lets its page go, then opened again.
TEST(Speed, LessonsAndScreens) {
  const int early = sized(30, 1);
  const int late = sized(300, 2);
  const test::Screen screen;
  const test::Keyring keyring;
  install(Profile::New);
  test::set_env("VELLACORD_PAGE_KEPT_HIDDEN_MS", "1000");
  std::optional<test::WindowDesk> started;
  // Each page of the main window says once that it is there.
  const auto handed_over = [&] {
    const auto log = started->log();
    std::size_t count = 0;
    for (auto at = log.find("splash handoff complete"); at != std::string::npos;
         at = log.find("splash handoff complete", at + 1)) {
      ++count;
    }
    return count;
  };
  const double first_open = milliseconds([&] {
    started.emplace(std::vector<std::string>{"--debug-day"});
    if (!test::eventually([&] { return handed_over() == 1; })) throw Refusal("no window came");
  });
  test::WindowDesk& desk = *started;
  const auto run = [&](std::string_view script) {
    desk.evaluate(fmt::format("{}\n{}", helpers, script));
  };
  const auto web_view = [&] {
    std::this_thread::sleep_for(settling_time);
    const Memory memory = memory_of(desk.pid());
    return memory.total_anonymous - memory.desk_anonymous;
  };
  run("await until(() => document.querySelector('nav [aria-current=page]'))");
  const double new_desk = web_view();
  int done = 0;
  const auto web_view_after = [&](int lessons) {
    for (; done < lessons; ++done) {
      run(one_lesson);
      run(every_screen);
    }
    return web_view();
  };
  const double after_early = web_view_after(early);
  const double after_late = web_view_after(late);

  screen.close("main");
  if (!test::eventually([&] { return desk.log().contains("let its page go"); })) {
    throw Refusal("the page was kept");
  }
  std::this_thread::sleep_for(settling_time);
  const double closed = web_view();
  const process::Command program{test::WindowDesk::program()};
  const double reopen = milliseconds([&] {
    const process::Child second{program, {}};
    if (!test::eventually([&] { return handed_over() == 2; })) throw Refusal("no window came");
  });
  run("await until(() => document.querySelector('nav [aria-current=page]'))");
  const double reopened = web_view();

  fmt::print(
      "The web view's heaps and stacks with every screen between lessons: {:.0f} MB new, {:.0f} "
      "MB after {} lessons, {:.0f} MB after {}, {:.0f} MB closed, {:.0f} MB opened again\n",
      new_desk, after_early, early, after_late, late, closed, reopened);
  fmt::print("Opening the window: {:.0f} ms at the start, {:.0f} ms again after it was closed\n",
             first_open, reopen);
  const double growth = after_late / after_early;
  report({fmt::format("the web view's memory after {} lessons with every screen between", late), "",
          fmt::format("{:.2f} times ({:.0f} against {:.0f} MB after {})", growth, after_late,
                      after_early, early),
          fmt::format("1.2 times that after {}", early), growth <= 1.2});
  const double back = reopened / new_desk;
  report({"the web view's memory after the window stayed closed, beside a new desk's", "",
          fmt::format("{:.2f} times ({:.0f} against {:.0f} MB)", back, reopened, new_desk),
          "1.1 times", back <= 1.1});
}

}  // namespace
}  // namespace reva::bench
