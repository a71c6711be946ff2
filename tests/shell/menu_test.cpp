/*
 * Builds the tray menu, the tooltip and the panel's frame from plain facts and compares them with
 * the exact texts and rectangles expected. `shown` fixes the clock and the zone and flattens the
 * entries to strings, so the menu tests check wording, order and enabled state in one list. The
 * panel test needs neither and works on rectangles alone. A changed word or separator in the menu
 * therefore shows up in several tests at once.
 */
#include "shell/tray/menu.hpp"

#include <gmock/gmock.h>

#include "base/lists.hpp"
#include "shell/tray/panel.hpp"

namespace reva::tray {
namespace {

using readiness::Readiness;
using testing::ElementsAre;

/// The entries' texts on a Sunday noon in Berlin; those that cannot be chosen are in brackets.
std::vector<std::string> shown(const MenuFacts& facts) {
  // Berlin is one hour ahead of UTC on this date, so the expected times are the UTC ones plus one
  // hour.
  const auto now = time::parse_rfc3339("2026-03-01T11:00:00Z").value();
  return lists::map(build(facts, time::Zone{"Europe/Berlin"}, now), [](const auto& entry) {
    // A separator comes out as an empty string, which holds only while its entry counts as
    // enabled; a disabled one would read "[]".
    return entry.enabled ? entry.text : "[" + entry.text + "]";
  });
}

TEST(Menu, NamesTheNextClassThatIsStillAhead) {
  // Each slot fails for its own reason: the first is already owed though its time lies an hour
  // ahead, the second is not enabled, and the third has no next time.
  MenuFacts facts{.slots{
      {.label = "Owed", .enabled = true, .owed = true, .next_fire_at = "2026-03-01T12:00:00Z"},
      {.label = "Off", .next_fire_at = "2026-03-01T12:00:00Z"},
      {.label = "Never", .enabled = true}}};
  EXPECT_THAT(shown(facts), ElementsAre("[No study time ahead]", "", "Open Vellacord Reva",
                                        "Pause appointments", "", "Quit Vellacord Reva"));
  // 23:30 UTC is 00:30 on Monday in Berlin, so the weekday must be taken after the conversion and
  // not before it.
  facts.slots.push_back({.label = "Bash", .enabled = true, .next_fire_at = "2026-03-01T23:30:00Z"});
  EXPECT_EQ(shown(facts)[0], "[Next: Bash · Mon 00:30]");
  // This slot is added last but comes earlier in time, so the heading must pick the earliest and
  // not the first in the list.
  facts.slots.push_back(
      {.label = "German", .enabled = true, .next_fire_at = "2026-03-01T18:30:00Z"});
  EXPECT_EQ(shown(facts)[0], "[Next: German · today 19:30]");

  // As the study times give it: a wall time of the machine, with no offset.
  facts.slots.push_back({.label = "Bash", .enabled = true, .next_fire_at = "2026-03-01T14:05:00"});
  // 14:05 stays 14:05. Read as UTC it would show as 15:05.
  EXPECT_EQ(shown(facts)[0], "[Next: Bash · today 14:05]");
  facts.slots = {{.label = "Bash", .enabled = true, .next_fire_at = "2026-03-02T07:30:00"}};
  EXPECT_EQ(shown(facts)[0], "[Next: Bash · Mon 07:30]");
}

// Nothing rings before the setup, so the menu names no class as due or ahead, nor what rings today.
TEST(Menu, SaysThatTheClassesOfADeskNeverSetUpWaitForTheSetup) {
  using domain::schedule::Disposition;
  // These facts hold a class ahead, an owed one, appointments and finished lessons, each of which
  // could put a text in the menu. With `set_up` false the whole Today section is gone as well.
  const MenuFacts facts{
      .set_up = false,
      .slots{{.label = "Linux Bash", .enabled = true, .next_fire_at = "2026-03-01T23:30:00Z"},
             {.label = "German", .enabled = true, .owed = true}},
      .appointments{
          {.label = "Linux Bash", .local_time = "03:23", .disposition = Disposition::Due},
          {.label = "German", .local_time = "18:30", .disposition = Disposition::Scheduled}},
      .lessons_today = 2};
  EXPECT_THAT(shown(facts),
              ElementsAre("[Your classes wait for the setup.]", "", "Open Vellacord Reva",
                          "Pause appointments", "", "Quit Vellacord Reva"));
}

TEST(Menu, ListsAtMostSixAppointments) {
  // The two flags act on different entries: `paused` changes the heading and turns Pause into
  // Resume, while `desk_held` disables Quit.
  MenuFacts facts{.paused = true, .desk_held = true};
  facts.appointments.assign(9, {.label = "German",
                                .local_time = "09:00",
                                .disposition = domain::schedule::Disposition::Missed});
  const auto line = "[  09:00 German · missed]";
  // Nine appointments go in and six lines come out, with no line that tells of the other three.
  EXPECT_THAT(shown(facts), ElementsAre("[Appointments paused]", "", "[Today]", line, line, line,
                                        line, line, line, "", "Open Vellacord Reva",
                                        "Resume appointments", "", "[Quit Vellacord Reva]"));
}

TEST(Menu, SaysThatLessonsDoneEarlyKeepNoAppointment) {
  using domain::schedule::Disposition;
  // Lessons done early are those of today minus the completed appointments: 2 - 0 = 2, then 2 - 1
  // = 1. The time named is that of the first appointment still scheduled, so it moves from 19:30
  // to 20:15. Index 2 is the section's title, after the heading and a separator.
  MenuFacts facts{.appointments{
      {.label = "German", .local_time = "19:30", .disposition = Disposition::Scheduled},
      {.label = "German", .local_time = "20:15", .disposition = Disposition::Scheduled}}};
  EXPECT_EQ(shown(facts).at(2), "[Today]");
  facts.lessons_today = 2;
  EXPECT_EQ(shown(facts).at(2), "[Today · 2 done early · still rings 19:30]");
  facts.appointments[0].disposition = Disposition::Completed;
  EXPECT_EQ(shown(facts).at(2), "[Today · 1 done early · still rings 20:15]");
  facts.appointments[1].disposition = Disposition::Completed;
  EXPECT_EQ(shown(facts).at(2), "[Today]") << "nothing left to ring";
}

TEST(Menu, OnlyARingingAlarmOffersSnoozesAndForbidsQuitting) {
  // A lesson ready to start, or one the learner paused, which starting resumes.
  for (const auto& [readiness, entry] :
       {std::pair{Readiness::Ready, "ready, due now"},
        {Readiness::LessonOpen, "due, your paused lesson is waiting"}}) {
    // `desk_held` is left unset here, so it is the ringing alarm alone that disables Quit. The
    // line about waiting classes comes from `queued`.
    EXPECT_THAT(
        shown({.alarm{{.label = "German", .queued = 2, .readiness = readiness}}}),
        ElementsAre("[German · " + std::string{entry} + "]", "[2 more waiting behind it]",
                    "Start German", "Snooze 5 min", "Snooze 10 min", "Snooze 15 min", "",
                    "Open Vellacord Reva", "Pause appointments", "", "[Quit Vellacord Reva]"));
  }

  using alarm::Failure;
  // Each row gives the readiness, the failure, the snooze, the menu's words and the tooltip's
  // words. A snooze quiets even the two states that ring above, and its end at 11:05 UTC reads
  // 12:05 in Berlin. Failed preparation and failed planning read alike, while `Quits` has words of
  // its own and a tooltip that asks for no retry.
  const std::tuple<Readiness, std::optional<Failure>, std::optional<std::string>, std::string,
                   std::string>
      quiet[] = {
          {Readiness::Preparing, {}, {}, "due, lesson preparing…", "preparing German"},
          {Readiness::Failed,
           Failure::Preparation,
           {},
           "due, preparation failed",
           "German needs a retry"},
          {Readiness::Failed,
           Failure::Planning,
           {},
           "due, preparation failed",
           "German needs a retry"},
          {Readiness::Failed, Failure::Quits, {}, "due, preparation did not finish", "German due"},
          {Readiness::Unprepared, {}, {}, "due, lesson not prepared yet", "German due"},
          {Readiness::Ready,
           {},
           "2026-03-01T11:05:00+00:00",
           "due, snoozed until 12:05",
           "German snoozed"},
          {Readiness::LessonOpen,
           {},
           "2026-03-01T11:05:00+00:00",
           "due, snoozed until 12:05",
           "German snoozed"}};
  for (const auto& [readiness, failure, snoozed, entry, tip] : quiet) {
    const alarm::AlarmView alarm{
        .label = "German", .snoozed_until = snoozed, .readiness = readiness, .failure = failure};
    // A quiet alarm can still be started, but it offers no snoozes and leaves Quit enabled. With
    // `queued` unset there is no line about others waiting.
    EXPECT_THAT(shown({.alarm = alarm}),
                ElementsAre("[German · " + entry + "]", "Start German", "", "Open Vellacord Reva",
                            "Pause appointments", "", "Quit Vellacord Reva"));
    EXPECT_EQ(tooltip(alarm), "Vellacord Reva · " + tip);
  }
}

TEST(Panel, StaysInsideTheWorkAreaOfTheItemsDisplay) {
  using platform::Rect;
  // Each display is its full bounds followed by its work area, as x, y, width and height. The
  // first loses 24 at the top, and the second, to its right, loses 40 at the bottom.
  const std::vector<platform::Display> displays{{{0, 0, 1440, 900}, {0, 24, 1440, 876}},
                                                {{1440, 0, 1000, 500}, {1440, 0, 1000, 460}}};
  // The panel is centred under the item: 1000 + 11 - 190 = 821, with its top 4 below the item. The
  // next two would cross an edge, so they stop 8 inside it: at 8, and at 1440 - 380 - 8 = 1052. In
  // the last the work area is 460 high, so the panel shrinks from 600 to 460 - 2 * 4 = 452.
  const std::pair<Rect, Rect> cases[] = {{{1000, 0, 22, 24}, {821, 28, 380, 600}},
                                         {{89, 0, 22, 24}, {8, 28, 380, 600}},
                                         {{1410, 0, 22, 24}, {1052, 28, 380, 600}},
                                         {{1450, 470, 22, 22}, {1448, 4, 380, 452}}};
  for (const auto& [item, frame] : cases)
    EXPECT_EQ(panel_frame(item, 600, displays), frame) << item.x;
}

}  // namespace
}  // namespace reva::tray
