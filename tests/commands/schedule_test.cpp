#include "base/env.hpp"
#include "base/product.hpp"
#include "base/text.hpp"
#include "classroom/views/slots.hpp"
#include "commands/classroom_desk.hpp"
#include "platform/host.hpp"
#include "storage/setup.hpp"

namespace reva::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::StartsWith;

class ScheduleCommands : public ClassroomDesk {
 protected:
  Json slot() { return app_state()["classroom_slots"][0]; }
  Json first_appointment() { return {{"occurrenceId", app_state()["appointments"][0]["id"]}}; }

  /// The times at which the system would wake the desk.
  static std::vector<std::string> installed_times() {
    const fs::path folder = fs::path{*env::get("XDG_CONFIG_HOME")} / "systemd/user";
    const auto timer = files::try_read(folder / fmt::format("{}.timer", product::identifier));
    const std::string content = timer.value_or("");
    std::vector<std::string> times;
    for (const auto line : text::lines(content)) {
      if (const auto time = text::strip_prefix(line, "OnCalendar=*-*-* "))
        times.emplace_back(*time);
    }
    return times;
  }
};

TEST_F(ScheduleCommands, AClassNeedsAStartingPointBeforeItRuns) {
  EXPECT_THAT(book("javascript", 7, R"({"starts": {"3": "7:05"}})")[0],
              Has(R"({"enabled": true, "owed": false, "source": "manual",
                      "starts": {"3": "07:05"}})"));
  const char* focused = R"({"subjectId": " javascript ", "policy": "focused"})";
  EXPECT_THAT(desk->rejection("configure_classroom_program", settings("javascript", true)),
              StartsWith("Choose this class's starting point first"));
  EXPECT_THAT(rejection("set_class_focus_policy", focused),
              StartsWith("Choose this class's starting point first"));
  EXPECT_THAT(program("javascript"), Has(R"({"enabled": false, "accepted_path": null,
      "route": null, "focus_policy": "advisory"})"));

  enrol(*desk, "javascript");
  desk->call("configure_classroom_program", settings("javascript", true));
  const Json view = call("set_class_focus_policy", focused);
  EXPECT_THAT(view, Has(R"({"enabled": true, "focus_policy": "focused"})"));
  EXPECT_EQ(desk->take_events("classroom:state").back(), view);
}

TEST_F(ScheduleCommands, ADueAppointmentIsOwedUntilItIsSkipped) {
  attend("german", 7);
  EXPECT_EQ(app_state()["classroom_due_count"], 1);
  EXPECT_THAT(slot(), Has(R"({"owed": true, "in_progress": false, "disposition": "due"})"));

  call("pause_schedule");
  EXPECT_THAT(app_state(), Has(R"({"schedule_paused": true, "classroom_due_count": 0})"));
  call("resume_schedule");
  EXPECT_EQ(slot()["owed"], true);

  const Json skipped = desk->call("skip_appointment", first_appointment());
  EXPECT_THAT(skipped, Has(R"({"disposition": "skipped", "kind": "language", "make_up": false})"));
  EXPECT_EQ(desk->take_events("classroom:state").back(), skipped);
  EXPECT_EQ(slot()["owed"], false);

  Json move = first_appointment();
  move["localTime"] = "09:00";
  EXPECT_THAT(desk->rejection("reschedule_appointment", move), StartsWith("Only an appointment"));
  EXPECT_TRUE(desk->take_events("classroom:state").empty());
}

TEST_F(ScheduleCommands, AMissedAppointmentIsOfferedAsAMakeUp) {
  attend("german", 7);
  app_state();
  move_to_day("2024-03-13");
  EXPECT_EQ(column(app_state()["appointments"], "make_up"), "[true,false]");
  EXPECT_EQ(column(call("get_class_appointments", R"({"subjectId": " german "})"), "local_date"),
            R"(["2024-03-13","2024-03-06"])");
}

TEST_F(ScheduleCommands, ATimePastWhenItsClassWasSetUpIsNotOwed) {
  db::set_config(db, "onboarded", "1");
  book("german", 7, R"({"weekdays": [3, 4]})");
  enrol(*desk, "german");
  desk->call("configure_classroom_program", settings("german", true));
  EXPECT_THAT(app_state(), Has(R"({"classroom_due_count": 0})"));
  EXPECT_THAT(slot(), Has(R"({"owed": false, "disposition": "skipped"})"));

  attend("javascript", 9);
  const auto javascript = [&] { return app_state()["classroom_slots"][1]; };
  EXPECT_EQ(javascript()["owed"], true);
  book("javascript", 9,
       R"({"id": )" + json::write(javascript()["id"]) + R"(, "weekdays": [3, 5]})");
  EXPECT_EQ(javascript()["owed"], true) << "an edit keeps what was owed already";
  desk->call("delete_classroom_slot", {{"id", javascript()["id"]}});
  book("javascript", 9);
  EXPECT_EQ(javascript()["owed"], false) << "a time put back after the fact";

  move_to_day("2024-03-07");
  EXPECT_EQ(slot()["owed"], true) << "the next day is owed as the clock says";
}

TEST_F(ScheduleCommands, OnlyADebugDayOwesALessonBeforeItsTime) {
  move_to_day("2199-03-06");
  attend("german", 7);
  EXPECT_THAT(slot(), Has(R"({"owed": false, "disposition": "scheduled"})"));
  start({"--debug-day"});
  EXPECT_THAT(slot(), Has(R"({"owed": true, "disposition": "scheduled"})"));
}

TEST_F(ScheduleCommands, WithoutAnAppointmentTheClockDecidesWhatIsOwed) {
  attend("german", 7, R"({"weekdays": [3, 4], "starts": {"3": "10:30"}})");
  desk.reset();
  db.run("DELETE FROM schedule_occurrences");
  const auto owed_at = [&](std::chrono::seconds since_wednesday) {
    const auto now = time::at(*time::parse_date(wednesday), since_wednesday);
    return classroom::slot_views(db, wednesday, /*debug_day=*/false, now).at(0).owed;
  };
  EXPECT_FALSE(owed_at(10h + 29min + 59s));
  EXPECT_TRUE(owed_at(10h + 30min));
  EXPECT_TRUE(owed_at(24h + 7h));
  EXPECT_FALSE(owed_at(48h + 23h));
}

TEST_F(ScheduleCommands, ATimeMovedForTheDayIsTheNextOneUntilItComes) {
  attend("german", 7);
  desk.reset();
  db.run("UPDATE schedule_occurrences SET local_time = '09:00', disposition = 'scheduled'");
  const auto next_at = [&](std::chrono::seconds since_wednesday) {
    const auto now = time::at(*time::parse_date(wednesday), since_wednesday);
    return classroom::slot_views(db, wednesday, /*debug_day=*/false, now).at(0).next_fire_at;
  };
  EXPECT_EQ(next_at(6h), "2024-03-06T09:00:00");
  EXPECT_EQ(next_at(8h), "2024-03-06T09:00:00");
  EXPECT_EQ(next_at(9h + 1s), "2024-03-13T07:00:00");
}

TEST_F(ScheduleCommands, ALongAppointmentRunsAsABlock) {
  attend("german", 7, R"({"durations": {"3": 120}})");
  Json start = first_appointment();
  start["subjectId"] = "german";
  const Json session_id = desk->call("start_classroom_session", start)["lesson"]["session_id"];

  const Json state = app_state();
  EXPECT_THAT(state["classroom_slots"][0], Has(R"({"owed": false, "in_progress": true})"));
  EXPECT_THAT(state["blocks"], ElementsAre(Has(R"({"course_id": "german", "in_session": true,
      "duration_minutes": 120, "next": "topic", "next_minutes": 60})")));
  EXPECT_THAT(
      state["active_classroom_sessions"],
      ElementsAre(Has(R"({"kind": "language", "runtime": "study", "lifecycle": "active"})")));

  desk->call("skip_class_lesson", {{"sessionId", session_id}});
  EXPECT_TRUE(app_state()["active_classroom_sessions"].empty());
  EXPECT_THAT(slot(), Has(R"({"owed": false})"));
}

TEST_F(ScheduleCommands, ALessonOfAnEarlierBuildUsesUpItsStudyTime) {
  attend("javascript", 7);
  db.run(R"sql(
      INSERT INTO classroom_sessions
        (id, subject_id, slot_id, session_date, title, payload_json, prompt_version, started_at)
      SELECT 12, subject_id, id, ?1, 'Closures', '{}', 'v1', ?1 FROM classroom_schedule_slots)sql",
         wednesday);
  EXPECT_THAT(slot(), Has(R"({"owed": false, "in_progress": true})"));
  EXPECT_THAT(app_state()["active_classroom_sessions"], ElementsAre(Has(R"({"session_id": "12",
      "title": "Closures", "runtime": "legacy", "lifecycle": "in_progress"})")));
}

TEST_F(ScheduleCommands, APlanIsOnlyStoredAndAnnouncedWhenItIsCommitted) {
  book("german", 7);
  desk->take_events("classroom:state");
  Json plan = json::parse(R"({"input": {"subject_id": "javascript", "commit": false,
      "target_weekly_minutes": 60, "learning_goal": "Ship it", "windows": [{"weekdays": [1, 2],
      "start_hour": 18, "start_minute": 0, "end_hour": 19, "end_minute": 0}]}})");
  EXPECT_THAT(desk->call("plan_classroom_schedule", plan),
              Has(R"({"meets_target": true, "program": null, "schedule": null})"));
  EXPECT_TRUE(desk->take_events("classroom:state").empty());

  plan["input"]["commit"] = true;
  const Json stored = desk->call("plan_classroom_schedule", plan);
  EXPECT_EQ(stored["program"]["learning_goal"], "Ship it");
  EXPECT_THAT(stored["schedule"], ElementsAre(Has(R"({"hour": 18, "source": "planned"})")));
  EXPECT_EQ(desk->next_event("classroom:state"), stored);
}

TEST_F(ScheduleCommands, TheWakeUpsFollowEveryChange) {
  if (platform::is_macos) GTEST_SKIP() << "reads the systemd timer";
  attend("german", 7);
  EXPECT_THAT(installed_times(), ElementsAre("07:00:00"));

  Json move = first_appointment();
  move["localTime"] = "06:15";
  EXPECT_EQ(desk->call("reschedule_appointment", move)["local_time"], "06:15");
  EXPECT_THAT(installed_times(), ElementsAre("06:15:00", "07:00:00"));

  call("pause_schedule");
  book("german", 20);
  EXPECT_TRUE(installed_times().empty());
  call("resume_schedule");
  EXPECT_THAT(installed_times(), ElementsAre("06:15:00", "07:00:00", "20:00:00"));

  desk->call("delete_classroom_slot", {{"id", slot()["id"]}});
  EXPECT_THAT(installed_times(), ElementsAre("20:00:00"));

  start({"--debug-day"});
  call("pause_schedule");
  EXPECT_THAT(installed_times(), ElementsAre("20:00:00"));
}

TEST_F(ScheduleCommands, TheMenuBarFollowsEveryChangeAtOnce) {
  db::mark_set_up(db);
  desk->restart();
  const auto menu = [&] { return column(call("desktop:state")["menu"], "text"); };
  EXPECT_THAT(menu(), testing::HasSubstr("No study times set"));

  book("german", 21);
  // A booked time rings only once its class is on, and the menu does not say it is none.
  EXPECT_THAT(menu(), testing::HasSubstr("No study time ahead"));
  enrol(*desk, "german");
  desk->call("configure_classroom_program", settings("german", true));
  EXPECT_THAT(menu(), testing::ContainsRegex("Next: German · [a-zA-Z]+ 21:00"));
  desk->call("upsert_classroom_slot", {{"input",
                                        {{"id", slot()["id"]},
                                         {"subject_id", "german"},
                                         {"hour", 22},
                                         {"minute", 30},
                                         {"weekdays", {3}},
                                         {"enabled", true}}}});
  EXPECT_THAT(menu(), testing::ContainsRegex("Next: German · [a-zA-Z]+ 22:30"));
  desk->call("delete_classroom_slot", {{"id", slot()["id"]}});
  EXPECT_THAT(menu(), testing::HasSubstr("No study times set"));
}

TEST_F(ScheduleCommands, AClassTurnedOffIsNotDueAnywhere) {
  const auto menu = [&] { return json::write(column(call("desktop:state")["menu"], "text")); };
  attend("german", 21);
  EXPECT_THAT(menu(), testing::HasSubstr("German · due"));
  desk->call("configure_classroom_program", settings("german", false));

  const Json state = call("get_app_state");
  EXPECT_EQ(state["classroom_due_count"], 0);
  EXPECT_EQ(state["classroom_slots"][0]["owed"], false);
  EXPECT_EQ(state["classroom_slots"][0]["next_fire_at"], "");
  EXPECT_THAT(menu(), testing::Not(testing::HasSubstr("German")));
  // Its study time is still there, to ring once the class is on again.
  EXPECT_THAT(menu(), testing::HasSubstr("No study time ahead"));
}

TEST_F(ScheduleCommands, WithoutAUserManagerAClassRingsOnlyWhileTheDeskRuns) {
  if (platform::is_macos) GTEST_SKIP() << "stands in for systemd";
  install_script("systemctl", R"([ "$2" != is-system-running ] || { echo offline; exit 1; }
      echo 'Failed to reload daemon: Unit dbus-org.freedesktop.systemd1.service not found.' >&2
      exit 1)");
  attend("german", 7);
  EXPECT_THAT(app_state(), Has(R"({"wakeups_unavailable": true})"));
  EXPECT_EQ(program("german")["enabled"], true);

  install_script("systemctl", "exit 0");
  book("german", 8);
  EXPECT_THAT(app_state(), Has(R"({"wakeups_unavailable": false})"));
}

}  // namespace
}  // namespace reva::test
