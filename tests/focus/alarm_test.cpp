#include <thread>

#include <gmock/gmock.h>

#include "base/error.hpp"
#include "domain/sessions/leases.hpp"
#include "focus/alarm/due.hpp"
#include "focus/alarm/ring.hpp"
#include "storage/config.hpp"
#include "subjects/any_subject.hpp"
#include "support/focus.hpp"
#include "support/sandbox.hpp"
#include "support/skipping_clock.hpp"
#include "support/speaker.hpp"
#include "support/study.hpp"
#include "support/timetable.hpp"
#include "support/tutor.hpp"

namespace reva::test {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

class Due : public testing::Test {
 protected:
  Due() {
    add_study_time(db, "german", "10:00");
    add_study_time(db, "system-design", "09:00");
    daily_pass(db, "2026-03-02T08:00");
  }

  static Instant at(const std::string& time) { return utc("2026-03-02T" + time); }

  std::vector<alarm::AlarmView> due(const std::string& time) {
    return alarm::candidates(db, "2026-03-02", false, at(time));
  }

  std::string alarm_at(const std::string& time) {
    const auto alarm = alarm::pick(due(time));
    if (!alarm) return "none";
    return fmt::format("{} +{}{}", alarm->course_id, alarm->queued,
                       alarm->snoozed_until ? " snoozed" : "");
  }

  void snooze(const std::string& time, const std::string& id, std::uint32_t minutes) {
    alarm::snooze(db, due(time), id, minutes, at(time));
    alarm::prune_snoozes(db, due(time));
  }

  Connection db = study_database();
};

TEST_F(Due, TheFirstThatIsNotSnoozedIsTheAlarm) {
  EXPECT_EQ(alarm_at("08:59"), "none");
  EXPECT_EQ(alarm_at("09:00"), "system-design +0");
  const auto both = due("10:00");
  snooze("10:00", both.at(0).occurrence_id, 15);
  EXPECT_EQ(alarm_at("10:00"), "german +1");
  snooze("10:01", both.at(1).occurrence_id, 5);
  EXPECT_EQ(alarm_at("10:05:59"), "system-design +1 snoozed");
  EXPECT_EQ(alarm_at("10:06"), "german +1");
  EXPECT_EQ(alarm_at("10:15"), "system-design +1");

  db::set_config(db, "schedule_paused", "1");
  alarm::prune_snoozes(db, due("10:15"));
  EXPECT_FALSE(db.exists("SELECT 1 FROM config WHERE key LIKE 'alarm%'"));
}

TEST_F(Due, OnlyADueAppointmentCanBeSnoozed) {
  EXPECT_EQ(error_of([&] { snooze("08:00", "any", 7); }), "Snooze for 5, 10, 15 minutes.");
  EXPECT_EQ(error_of([&] { snooze("08:00", "any", 5); }), "Nothing is ringing right now.");
  ASSERT_EQ(alarm_at("10:00"), "system-design +1");
  EXPECT_EQ(error_of([&] { snooze("10:00", "any", 5); }),
            "That appointment is not the one ringing.");
}

/// A machine without sound, on which time passes only in pauses. It writes down what is asked of
/// it.
struct Script : platform::Sound, SteadyClock {
  void play_alert(const std::stop_token&) const override { fail("*"); }
  void say(const std::string&, const std::stop_token&) const override { fail("S"); }
  bool is_muted() const override { return false; }
  void set_muted(bool) const override {}
  void pause_players(const std::stop_token&) const override {}

  Moment now() const override { return Moment{passed}; }
  bool sleep(const std::stop_token&, std::chrono::nanoseconds pause) const override {
    written += fmt::format("{} ", pause / 1s);
    return (passed += pause) < 132s;
  }

  void fail(const char* mark) const {
    written += mark;
    throw Refusal("no such program");
  }

  mutable std::string written;
  mutable std::chrono::nanoseconds passed{};
};

TEST(Ring, SpeaksEveryThirdRoundNagsEveryFifthAndHurriesAfterTwoMinutes) {
  const Script script;
  alarm::ring(script, script, "German", [&] { script.written += "N"; }, {});
  EXPECT_THAT(script.written, testing::StartsWith("**6 **6 **S6 **6 **N6 **S6 **6 "));
  EXPECT_THAT(script.written, testing::EndsWith(" **N6 **S6 **3 **3 "));
}

class Alarm : public testing::Test {
 protected:
  /// Joins the classes, and starts the desk again with their lessons ready.
  void make_ready(std::initializer_list<const char*> courses) {
    for (const auto* course : courses) join_class(desk, course, "advisory");
    desk.quit();
    for (std::size_t left = courses.size(); left > 0; --left) prepare_due_lesson();
    files::remove(home() / "heard");
    speaker.hold_alerts();
    desk.restart();
  }

  Json alarm() { return desk.call("get_app_state").at("alarm"); }
  /// How the writing of the one saved lesson stands.
  static Json saved_preparation(Desk& on) {
    return on.call("get_app_state").at("active_classroom_sessions").at(0).at("preparation");
  }
  std::string id() { return alarm().at("occurrence_id").get<std::string>(); }
  Json next_notification() { return desk.next_event("desktop:notification"); }

  /// Evaluates without changing anything, and gives the notifications that are still unread.
  std::vector<Json> evaluate() {
    desk.call("resume_schedule");
    desk.call("desktop:state");
    return desk.take_events("desktop:notification");
  }

  /// Moves the class's appointment of today to this far from now, as if its time were still to
  /// come, or came just now.
  void appointment_in(std::string_view course_id, std::chrono::minutes from_now) {
    alarm();
    Connection db{Desk::database_file(), Connection::Mode::ReadWrite};
    db.run(R"sql(
        UPDATE schedule_occurrences SET disposition = 'scheduled', fires_at = ?2
        WHERE course_id = ?1 AND disposition IN ('scheduled', 'due'))sql",
           course_id, time::rfc3339_millis(time::now() + from_now));
  }

  /// How the class's one appointment stands.
  static std::string disposition(std::string_view course_id) {
    Connection db{Desk::database_file()};
    return db.one<std::string>("SELECT disposition FROM schedule_occurrences WHERE course_id = ?1",
                               course_id);
  }

  /// Has the desk's next start write the class's lesson ahead of its time, which comes in 15
  /// minutes, and keeps the tutor at it.
  void write_ahead_held() {
    join_class(desk, "system-design", "advisory");
    appointment_in("system-design", 15min);
    desk.quit();
    tutor.hold("lesson");
  }

  /// The learner presses Start while that desk writes, and the class time comes. Gives the press.
  std::uint64_t press_as_it_is_written(Desk& woken) {
    EXPECT_EQ(woken.next_event("preparation:state").at("phase"), "started");
    EXPECT_TRUE(eventually([&] { return tutor.prompts("lesson").size() == 1; }));
    const auto start = woken.send("start_classroom_session", {{"subjectId", "system-design"}});
    Connection db{Desk::database_file(), Connection::Mode::ReadWrite};
    EXPECT_TRUE(eventually(
        [&] { return db.exists("SELECT 1 FROM config WHERE key GLOB 'awaited_lesson:*'"); }));
    db.run("UPDATE schedule_occurrences SET disposition = 'due', fires_at = ?1",
           time::rfc3339_millis(time::now() - 1min));
    return start;
  }

  bool comes_to_sound(int alerts) {
    return eventually([&] { return speaker.alerts_sounding() == alerts; });
  }

  Tutor tutor;
  const Speaker speaker;
  Desk desk;
};

TEST_F(Alarm, ALessonThatIsNotReadyIsAnnouncedOnceAndInSilence) {
  // Nothing is being prepared until the desk looks at the appointment.
  join_class(desk, "system-design", "advisory");
  EXPECT_EQ(alarm().at("readiness"), "unprepared");
  EXPECT_TRUE(evaluate().empty());
  desk.quit();

  tutor.fail("lesson", "the tutor is away");
  Desk woken{{"--triggered"}};
  EXPECT_EQ(woken.next_event("desktop:notification").at("title"), "Your lesson is on its way");
  const Json failed = woken.next_event("desktop:notification");
  EXPECT_EQ(failed.at("title"), "Lesson preparation failed");
  EXPECT_EQ(failed.at("body"),
            "System Design is due, but the tutor could not prepare the lesson. Open the desk to "
            "retry.");
  const Json alarm = woken.call("get_app_state").at("alarm");
  EXPECT_THAT(alarm.at("error").get<std::string>(), HasSubstr("the tutor is away"));
  EXPECT_EQ(alarm.at("failure"), "preparation");
  EXPECT_EQ(saved_preparation(woken), "stalled");
  EXPECT_TRUE(speaker.heard().empty());
}

// Learn now hours before the class time: nothing else takes it up after a quit.
TEST_F(Alarm, ALessonThatOnlyTheLearnersStartWritesWaitsForItAfterAQuit) {
  join_class(desk, "system-design", "advisory");
  appointment_in("system-design", 3h);
  tutor.hold("lesson");
  desk.send("start_classroom_session", {{"subjectId", "system-design"}});
  ASSERT_TRUE(eventually([&] { return !tutor.prompts("lesson").empty(); }));
  EXPECT_EQ(desk.quit(), 0);
  tutor.release("lesson");

  Desk again{{"--triggered"}};
  EXPECT_EQ(saved_preparation(again), "stalled");
  EXPECT_EQ(again.call("get_app_state").at("alarm"), nullptr);
}

// The desk closed while it prepared the lesson as often as it may before it stops trying.
TEST_F(Alarm, ALessonCutOffAtEveryQuitIsToldByItsQuitsAndNotAsTheTutorsFailure) {
  join_class(desk, "system-design", "advisory");
  const auto due = id();
  desk.quit();
  {
    namespace sessions = domain::sessions;
    Connection db{Desk::database_file(), Connection::Mode::ReadWrite};
    const auto planned = subjects::plan_lesson(
        db, "system-design", {.occurrence_id = due, .service_date = time::study_day()},
        time::now());
    db.run("UPDATE study_preparation_jobs SET attempts = ?1", sessions::cut_off_tries - 1);
    sessions::claim_preparation(db, planned.id, time::now(), sessions::longest_lease).value();
  }

  Desk woken{{"--triggered"}};
  const Json told = woken.next_event("desktop:notification");
  EXPECT_EQ(told.at("title"), "Lesson preparation did not finish");
  EXPECT_EQ(told.at("body"),
            "System Design is due, and the desk closed while it prepared the lesson, 5 times. "
            "Starting the class prepares it again.");
  const Json alarm = woken.call("get_app_state").at("alarm");
  EXPECT_EQ(alarm.at("readiness"), "failed");
  EXPECT_EQ(alarm.at("failure"), "quits");
  EXPECT_TRUE(woken.take_events("desktop:notification").empty());
  EXPECT_TRUE(speaker.heard().empty());
}

// Learn now at the class time, a lesson opened before it and kept open, or one whose writing for
// Learn now is still under way as it comes.
TEST_F(Alarm, ALessonOpenWhenItsClassTimeComesAnswersItAndNoOtherClasssAppointment) {
  enum class Opened { AtTheTime, KeptOpen, BeingWritten };
  for (const auto opened : {Opened::AtTheTime, Opened::KeptOpen, Opened::BeingWritten}) {
    SCOPED_TRACE(static_cast<int>(opened));
    join_class(desk, "system-design", "advisory");
    join_class(desk, "german", "advisory");
    if (opened != Opened::AtTheTime) appointment_in("system-design", 1h);
    Json lesson;
    if (opened == Opened::BeingWritten) {
      tutor.hold("lesson");
      const auto asked = tutor.prompts("lesson").size();
      const auto start = desk.send("start_classroom_session", {{"subjectId", "system-design"}});
      ASSERT_TRUE(eventually([&] { return tutor.prompts("lesson").size() > asked; }));
      appointment_in("system-design", -1min);
      EXPECT_EQ(alarm().at("course_id"), "german");
      tutor.release("lesson");
      lesson = desk.reply(start).at("lesson");
    } else {
      lesson = start_lesson(desk, "system-design");
      appointment_in("system-design", -1min);
    }

    // The other class's appointment, due as well, is the one that stands.
    EXPECT_EQ(alarm().at("course_id"), "german");
    for (const auto& told : evaluate()) EXPECT_THAT(told.at("body"), HasSubstr("German"));
    finish_lesson(desk, lesson);
    EXPECT_EQ(alarm().at("course_id"), "german");
    desk.quit();

    {
      Connection db{Desk::database_file()};
      EXPECT_EQ(
          db.one<std::string>(
              "SELECT disposition FROM schedule_occurrences WHERE course_id = 'system-design'"),
          "completed");
      EXPECT_EQ(db.one<int>("SELECT COUNT(*) FROM study_sessions WHERE "
                            "json_extract(context_json, '$.course.course_id') = 'system-design'"),
                1);
    }
    fs::remove_all(Desk::data_folder());
    desk.restart();
  }
}

// Paused an hour before, left open when the desk quit, or brought in by a restore on a fresh desk
// from an archive made while it was open or paused: the learner is not studying.
TEST_F(Alarm, ALessonThatWaitsForTheLearnerLetsItsClassTimeRingAndIsResumedIntoIt) {
  enum class Left { Paused, AtAQuit, RestoredOpen, RestoredPaused };
  for (const auto left : {Left::Paused, Left::AtAQuit, Left::RestoredOpen, Left::RestoredPaused}) {
    SCOPED_TRACE(fmt::format("left {}", static_cast<int>(left)));
    join_class(desk, "system-design", "advisory");
    appointment_in("system-design", 1h);
    const Json lesson = start_lesson(desk, "system-design");
    if (left == Left::Paused || left == Left::RestoredPaused) {
      desk.call("pause_class_lesson", {{"sessionId", lesson.at("session_id")}});
    }
    if (left == Left::RestoredOpen || left == Left::RestoredPaused) {
      const auto archive = files::read(desk.call("export_profile").at("path").get<std::string>());
      desk.quit();
      fs::remove_all(Desk::data_folder());
      desk.restart();
      desk.call("import_profile",
                {{"document", archive}, {"take", {{"programs", true}, {"spending", true}}}});
      ASSERT_EQ(desk.call("get_app_state").at("active_classroom_sessions").at(0).at("lifecycle"),
                "paused");
      speaker.hold_alerts();
    } else if (left == Left::AtAQuit) {
      desk.quit();
      speaker.hold_alerts();
      desk.restart();
    } else {
      speaker.hold_alerts();
    }
    appointment_in("system-design", -1min);

    const Json waiting = alarm();
    EXPECT_EQ(waiting.at("course_id"), "system-design");
    EXPECT_EQ(waiting.at("readiness"), "lesson_open");
    const auto told = evaluate();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].at("title"), "Your paused lesson is waiting");
    EXPECT_THAT(told[0].at("body"), HasSubstr("System Design is due, and you paused a lesson"));
    EXPECT_TRUE(comes_to_sound(1));

    const Json resumed = desk.call("resume_classroom_session", {{"subjectId", "system-design"}});
    EXPECT_EQ(resumed.at("lesson").at("session_id"), lesson.at("session_id"));
    EXPECT_EQ(alarm(), nullptr);
    EXPECT_TRUE(comes_to_sound(0));
    finish_lesson(desk, resumed.at("lesson"));
    EXPECT_EQ(alarm(), nullptr);
    desk.quit();

    {
      Connection db{Desk::database_file()};
      EXPECT_EQ(db.all<std::string>("SELECT disposition FROM schedule_occurrences"),
                std::vector<std::string>{"completed"});
      EXPECT_EQ(db.one<int>("SELECT COUNT(*) FROM study_sessions"), 1);
    }
    files::remove(home() / "hold-alerts");
    fs::remove_all(Desk::data_folder());
    desk.restart();
  }
}

// Learn now before the class time, whose writing fails once the time has come: the time was the
// lesson's only while it was being written for the learner.
TEST_F(Alarm, ALearnNowWhoseWritingFailsInItsClassTimeGivesTheTimeBack) {
  join_class(desk, "system-design", "advisory");
  appointment_in("system-design", 1h);
  tutor.hold("lesson");
  const auto asked = tutor.prompts("lesson").size();
  const auto start = desk.send("start_classroom_session", {{"subjectId", "system-design"}});
  ASSERT_TRUE(eventually([&] { return tutor.prompts("lesson").size() > asked; }));
  appointment_in("system-design", -1min);
  EXPECT_EQ(alarm(), nullptr);
  EXPECT_EQ(disposition("system-design"), "started");

  tutor.fail("lesson", "the tutor broke");
  tutor.let_go("lesson");
  EXPECT_THAT(error_of([&] { desk.reply(start); }), HasSubstr("the tutor broke"));
  const Json failed = alarm();
  EXPECT_EQ(failed.at("course_id"), "system-design");
  EXPECT_EQ(failed.at("readiness"), "failed");
  EXPECT_EQ(failed.at("failure"), "preparation");
  EXPECT_EQ(failed.at("error"), "agent exited with status 1: the tutor broke");
  EXPECT_EQ(disposition("system-design"), "due");
  EXPECT_THAT(desk.call("get_app_state").at("classroom_slots").at(0).at("owed"), true);
  // The learner's retry writes it, and its lesson takes the time.
  tutor.release("lesson");
  const Json retried = start_lesson(desk, "system-design", {{"occurrenceId", id()}});
  EXPECT_EQ(alarm(), nullptr);
  EXPECT_EQ(disposition("system-design"), "started");
  finish_lesson(desk, retried);
  EXPECT_EQ(disposition("system-design"), "completed");
}

// Written ahead for its class time and opened a quarter of an hour early, then paused: the time
// rings when it comes, and the lesson takes it again as it is resumed.
TEST_F(Alarm, ALessonOpenedEarlyAndPausedLetsItsClassTimeRing) {
  join_class(desk, "system-design", "advisory");
  appointment_in("system-design", 15min);
  desk.quit();
  prepare_due_lesson();
  speaker.hold_alerts();
  desk.restart();

  const Json opened = desk.call("resume_classroom_session", {{"subjectId", "system-design"}});
  const Json session_id = opened.at("lesson").at("session_id");
  EXPECT_EQ(disposition("system-design"), "started");
  desk.call("pause_class_lesson", {{"sessionId", session_id}});
  EXPECT_EQ(disposition("system-design"), "scheduled");
  EXPECT_EQ(alarm(), nullptr);

  appointment_in("system-design", -1min);
  EXPECT_EQ(alarm().at("readiness"), "lesson_open");
  const auto told = evaluate();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].at("title"), "Your paused lesson is waiting");
  EXPECT_TRUE(comes_to_sound(1));
  const Json resumed = desk.call("resume_classroom_session", {{"subjectId", "system-design"}});
  EXPECT_EQ(resumed.at("lesson").at("session_id"), session_id);
  EXPECT_EQ(alarm(), nullptr);
  EXPECT_TRUE(comes_to_sound(0));
  EXPECT_EQ(disposition("system-design"), "started");
}

// The desk writes the lesson ahead of its class time, and the learner presses Learn now meanwhile:
// from then on the learner waits for that writing, and nothing says that the alarm will ring.
TEST_F(Alarm, APressThatJoinsTheDesksWritingIsTheLearnerWaiting) {
  write_ahead_held();
  Desk woken{{"--triggered"}};
  const auto start = press_as_it_is_written(woken);
  EXPECT_EQ(woken.call("get_app_state").at("alarm"), nullptr);
  EXPECT_EQ(disposition("system-design"), "started");

  tutor.release("lesson");
  const Json lesson = woken.reply(start).at("lesson");
  EXPECT_EQ(woken.call("get_app_state").at("alarm"), nullptr);
  for (const auto& told : woken.take_events("desktop:notification")) {
    EXPECT_THAT(told.at("body").get<std::string>(), testing::Not(HasSubstr("will ring")));
  }
  EXPECT_EQ(Connection{Desk::database_file()}.one<std::string>(
                "SELECT session_ref FROM schedule_occurrences"),
            "study:" + lesson.at("session_id").get<std::string>());
  EXPECT_TRUE(speaker.heard().empty());
}

// The desk writes the lesson ahead, the learner's press joins it, and it fails once the class time
// has come: the press ends with that failure, told once, and only the learner's retry writes again.
TEST_F(Alarm, AFailedWritingThatAPressJoinedIsToldOnceAndWrittenAgainOnlyOnRetry) {
  write_ahead_held();
  Desk woken{{"--triggered"}};
  const auto start = press_as_it_is_written(woken);
  tutor.fail("lesson", "the tutor broke");
  tutor.let_go("lesson");
  EXPECT_THAT(error_of([&] { woken.reply(start); }), HasSubstr("the tutor broke"));
  EXPECT_EQ(woken.call("get_app_state").at("alarm").at("readiness"), "failed");
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(tutor.prompts("lesson").size(), 1u);
  const auto told = woken.take_events("desktop:notification");
  EXPECT_EQ(
      std::ranges::count_if(
          told, [](const Json& one) { return one.at("title") == "Lesson preparation failed"; }),
      1)
      << json::write(Json(told));

  tutor.release("lesson");
  const Json retried = start_lesson(woken, "system-design");
  EXPECT_EQ(tutor.prompts("lesson").size(), 2u);
  finish_lesson(woken, retried);
  EXPECT_EQ(disposition("system-design"), "completed");
}

// The same press, when the learner discards the lesson that it waits for: the press ends, and
// nothing writes another lesson for it.
TEST_F(Alarm, APressThatJoinedAWritingThatIsDiscardedEndsWithIt) {
  write_ahead_held();
  Desk woken{{"--triggered"}};
  const auto start = press_as_it_is_written(woken);
  const Json saved = woken.call("get_app_state").at("active_classroom_sessions");
  ASSERT_EQ(saved.size(), 1u);
  tutor.release("lesson");
  woken.call("skip_class_lesson", {{"sessionId", saved[0].at("session_id")}});
  EXPECT_EQ(error_of([&] { woken.reply(start); }), "The lesson was discarded before it was ready.");
  EXPECT_EQ(tutor.prompts("lesson").size(), 1u);
  EXPECT_EQ(woken.call("get_app_state").at("active_classroom_sessions"), Json::array());
  EXPECT_EQ(disposition("system-design"), "due");
}

// A strict lesson of one class holds the desk as another class's time comes, its lesson paused:
// that time waits in silence and offers nothing that the desk would refuse, then rings.
TEST_F(Alarm, AnotherClasssTimeWaitsInSilenceForAFocusedLessonAndRingsOnceItEnds) {
  desk.call("mark_frontend_ready");
  join_class(desk, "german", "advisory");
  appointment_in("german", 1h);
  const Json german = start_lesson(desk, "german");
  desk.call("pause_class_lesson", {{"sessionId", german.at("session_id")}});
  join_class(desk, "system-design", "strict");
  const Json focused = start_lesson(desk, "system-design");
  ASSERT_EQ(desk.call("get_app_state").at("focus").at("course_id"), "system-design");
  speaker.hold_alerts();

  appointment_in("german", -1min);
  EXPECT_EQ(alarm(), nullptr);
  const auto told = evaluate();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].at("title"), "Your study time waits");
  EXPECT_EQ(told[0].at("body"),
            "German is due, and waits for your focused System Design lesson. The alarm rings once "
            "it ends.");
  EXPECT_TRUE(evaluate().empty());
  const Json desktop = desk.call("desktop:state");
  for (const auto& entry : desktop.at("menu")) {
    EXPECT_THAT(entry.at("id").get<std::string>(),
                testing::Not(
                    testing::AnyOf(testing::StartsWith("start:"), testing::StartsWith("snooze:"))));
  }
  EXPECT_EQ(desk.rejection("quit_desk"),
            "A focused session holds the desk. Finish it or use the escape hatch first.");
  EXPECT_EQ(disposition("german"), "due");
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(speaker.heard().empty());

  // Neighbour: the same time rings as soon as the focused lesson is done.
  finish_lesson(desk, focused);
  EXPECT_EQ(alarm().at("course_id"), "german");
  EXPECT_EQ(alarm().at("readiness"), "lesson_open");
  EXPECT_TRUE(comes_to_sound(1));
}

// The desk quits or dies during a strict lesson while another class's time has come, its lesson
// written ahead or paused: the next start holds the desk for the strict lesson from its first
// reading, before its window is ready to lock, so that time waits as it did before.
TEST_F(Alarm, AFocusedLessonThatTheLastRunLeftKeepsAnotherClasssTimeWaitingFromTheStart) {
  for (const bool killed : {false, true}) {
    for (const bool paused : {false, true}) {
      SCOPED_TRACE(fmt::format("{}, German {}", killed ? "killed" : "quit",
                               paused ? "paused" : "written ahead"));
      join_class(desk, "german", "advisory");
      appointment_in("german", 15min);
      if (paused) {
        const Json german = start_lesson(desk, "german");
        desk.call("pause_class_lesson", {{"sessionId", german.at("session_id")}});
      } else {
        desk.quit();
        prepare_due_lesson();
        desk.restart();
      }
      join_class(desk, "system-design", "strict");
      desk.call("mark_frontend_ready");
      const Json focused = start_lesson(desk, "system-design");
      appointment_in("german", -1min);
      if (killed) {
        desk.kill();
      } else {
        desk.quit();
      }
      speaker.hold_alerts();
      desk.restart();

      const auto told = evaluate();
      ASSERT_EQ(told.size(), 1u) << json::write(Json(told));
      EXPECT_EQ(told[0].at("title"), "Your study time waits");
      EXPECT_EQ(alarm(), nullptr);
      // Not yet locked, the desk is held all the same.
      EXPECT_EQ(desk.call("get_app_state").at("focus").at("locked"), false);
      EXPECT_EQ(desk.rejection("quit_desk"),
                "A focused session holds the desk. Finish it or use the escape hatch first.");
      desk.call("mark_frontend_ready");
      EXPECT_EQ(desk.call("get_app_state").at("focus").at("locked"), true);
      EXPECT_TRUE(evaluate().empty());
      std::this_thread::sleep_for(1s);
      EXPECT_TRUE(speaker.heard().empty());

      finish_lesson(desk, focused);
      EXPECT_EQ(alarm().at("course_id"), "german");
      EXPECT_EQ(next_notification().at("title"),
                paused ? "Your paused lesson is waiting" : "Time to study");
      EXPECT_TRUE(comes_to_sound(1));
      desk.quit();
      files::remove(home() / "hold-alerts");
      files::remove(home() / "heard");
      fs::remove_all(Desk::data_folder());
      desk.restart();
    }
  }
}

// Whether the tutor works again by the class time or not, the alarm tells what the lesson is.
TEST_F(Alarm, ALearnNowThatFailedIsWrittenAgainForItsClassTime) {
  for (const bool tutor_back : {true, false}) {
    SCOPED_TRACE(tutor_back ? "the tutor works again" : "the tutor is still away");
    join_class(desk, "system-design", "advisory");
    appointment_in("system-design", 1h);
    tutor.fail("lesson", "the tutor is away");
    EXPECT_THAT(desk.rejection("start_classroom_session", {{"subjectId", "system-design"}}),
                HasSubstr("the tutor is away"));
    if (tutor_back) tutor.release("lesson");
    appointment_in("system-design", -1min);
    desk.quit();

    {
      Desk woken{{"--triggered"}};
      EXPECT_EQ(woken.next_event("preparation:state").at("phase"), "started");
      EXPECT_EQ(woken.next_event("preparation:state").at("phase"), tutor_back ? "ready" : "failed");
      const Json said = woken.call("get_app_state").at("alarm");
      EXPECT_EQ(said.at("readiness"), tutor_back ? "ready" : "failed");
      if (tutor_back) {
        finish_lesson(woken, start_lesson(woken, "system-design",
                                          {{"occurrenceId", said.at("occurrence_id")}}));
        EXPECT_EQ(woken.call("get_app_state").at("alarm"), nullptr);
      } else {
        EXPECT_THAT(said.at("error").get<std::string>(), HasSubstr("the tutor is away"));
      }
      woken.quit();
    }
    // A failure for the class time is the learner's to retry: the next look leaves it.
    if (!tutor_back) {
      Desk again{{"--triggered"}};
      std::this_thread::sleep_for(4s);
      EXPECT_THAT(again.take_events("preparation:state"), testing::IsEmpty());
      EXPECT_EQ(again.call("get_app_state").at("alarm").at("readiness"), "failed");
      again.quit();
    }

    {
      Connection db{Desk::database_file()};
      EXPECT_EQ(db.all<std::string>("SELECT disposition FROM schedule_occurrences"),
                std::vector<std::string>{tutor_back ? "completed" : "due"});
      EXPECT_EQ(db.one<int>("SELECT COUNT(*) FROM study_sessions"), 1);
      EXPECT_EQ(db.one<int>("SELECT attempts FROM study_preparation_jobs"), 2);
    }
    tutor.release("lesson");
    fs::remove_all(Desk::data_folder());
    desk.restart();
  }
}

// Prepared ahead, or by Learn now at the class time, which takes the appointment as it starts.
TEST_F(Alarm, APreparationThatAQuitCutOffIsPreparedAgainAtTheNextStart) {
  for (const bool learn_now : {false, true}) {
    SCOPED_TRACE(learn_now ? "Learn now" : "prepared ahead");
    join_class(desk, "system-design", "advisory");
    desk.quit();
    tutor.hold("lesson");
    const auto asked = tutor.prompts("lesson").size();
    {
      Desk cut{learn_now ? std::vector<std::string>{} : std::vector<std::string>{"--triggered"}};
      if (learn_now) cut.send("start_classroom_session", {{"subjectId", "system-design"}});
      ASSERT_TRUE(eventually([&] { return tutor.prompts("lesson").size() > asked; }));
      EXPECT_EQ(saved_preparation(cut), "preparing");
      EXPECT_EQ(cut.quit(), 0);
    }
    tutor.release("lesson");
    {
      // Until the desk's next look, which is to take it up, nothing says that it did not finish.
      Desk before_its_look;
      EXPECT_EQ(saved_preparation(before_its_look), "queued");
    }

    Desk again{{"--triggered"}};
    EXPECT_EQ(again.next_event("preparation:state").at("phase"), "started");
    EXPECT_EQ(again.next_event("preparation:state").at("phase"), "ready");
    // Nothing says that the tutor failed, and the lesson that the quit left unwritten no longer
    // holds the class time: it rings as it would have.
    EXPECT_EQ(again.next_event("desktop:notification").at("title"), "Your lesson is on its way");
    EXPECT_EQ(again.next_event("desktop:notification").at("title"), "Time to study");
    const Json alarm = again.call("get_app_state").at("alarm");
    EXPECT_EQ(alarm == nullptr ? "none" : alarm.at("readiness"), "ready");
    EXPECT_TRUE(again.take_events("desktop:notification").empty());
    const Json resumed = again.call("resume_classroom_session", {{"subjectId", "system-design"}});
    finish_lesson(again, resumed.at("lesson"));
    again.quit();

    {
      Connection db{Desk::database_file()};
      EXPECT_EQ(db.all<std::string>("SELECT disposition FROM schedule_occurrences"),
                std::vector<std::string>{"completed"});
      EXPECT_EQ(db.one<int>("SELECT COUNT(*) FROM study_sessions"), 1);
      EXPECT_EQ(db.one<int>("SELECT attempts FROM study_preparation_jobs"), 2);
    }
    fs::remove_all(Desk::data_folder());
    desk.restart();
  }
}

TEST_F(Alarm, ALessonThatCannotBePlannedFailsWithTheReasonAndWaitsForTheLearner) {
  join_class(desk, "system-design", "advisory");
  desk.quit();
  Connection db{Desk::database_file()};
  const auto tutor_model = [&](const std::string& model) {
    db.run(
        "UPDATE classes SET configuration_json = json_set(configuration_json, '$.tutor.model', ?1)",
        model);
  };
  const auto enrolled_with =
      db.one<std::string>("SELECT configuration_json ->> '$.tutor.model' FROM classes");
  tutor_model("");

  Desk woken{{"--triggered"}};
  Json alarm;
  ASSERT_TRUE(eventually([&] {
    alarm = woken.call("get_app_state").at("alarm");
    return alarm.at("readiness") == "failed";
  }));
  EXPECT_EQ(alarm.at("error"), "Choose a valid runner and model before preparing a lesson.");
  EXPECT_EQ(alarm.at("failure"), "planning");
  // Nothing was prepared, so nothing said that it was on its way, nor that a tutor failed.
  const Json told = woken.next_event("desktop:notification");
  EXPECT_EQ(told.at("title"), "No lesson could be planned");
  EXPECT_EQ(told.at("body"),
            "System Design is due, but no lesson could be planned for it. Choose a valid runner "
            "and model before preparing a lesson.");
  EXPECT_TRUE(woken.take_events("desktop:notification").empty());
  woken.quit();

  // Known at once by the next desk, which leaves the retry to the learner.
  Desk again{{"--triggered"}};
  EXPECT_EQ(again.next_event("desktop:notification").at("title"), "No lesson could be planned");
  tutor_model(enrolled_with);
  start_lesson(again, "system-design", {{"occurrenceId", alarm.at("occurrence_id")}});
  EXPECT_EQ(again.call("get_app_state").at("alarm"), nullptr);
  EXPECT_TRUE(speaker.heard().empty());
}

TEST_F(Alarm, ALessonPlannedByADeskThatQuitBeforeItsTutorStartedIsPreparedAtTheNextLook) {
  join_class(desk, "system-design", "advisory");
  const auto due = id();
  desk.quit();
  const auto planned = [&] {
    Connection db{Desk::database_file(), Connection::Mode::ReadWrite};
    return subjects::plan_lesson(db, "system-design",
                                 {.occurrence_id = due, .service_date = time::study_day()},
                                 time::now());
  }();

  // Nothing prepares it until the next look, which takes it up rather than planning another.
  Desk woken{{"--triggered"}};
  const Json started = woken.next_event("preparation:state");
  EXPECT_EQ(started.at("phase"), "started");
  EXPECT_EQ(started.at("session_id"), planned.id);
  EXPECT_EQ(woken.next_event("preparation:state").at("phase"), "ready");
  EXPECT_EQ(woken.next_event("desktop:notification").at("title"), "Your lesson is on its way");
  EXPECT_EQ(woken.next_event("desktop:notification").at("title"), "Time to study");
  EXPECT_EQ(woken.call("get_app_state").at("alarm").at("readiness"), "ready");
  woken.quit();
  Connection db{Desk::database_file()};
  EXPECT_EQ(db.one<int>("SELECT COUNT(*) FROM study_sessions"), 1);
}

TEST_F(Alarm, RingsUntilItIsSnoozedOrTheLessonStarts) {
  make_ready({"german"});
  EXPECT_EQ(next_notification().at("body"),
            "Your German lesson is ready. The alarm stops when you start.");
  ASSERT_TRUE(comes_to_sound(1));
  EXPECT_TRUE(evaluate().empty());
  EXPECT_EQ(desk.rejection("quit_desk"), "The study alarm is ringing. Start the lesson first.");

  const Json desktop = desk.call("desktop:choose", {{"id", "snooze:" + id() + ":5"}});
  EXPECT_EQ(desktop.at("tooltip"), "Vellacord Reva · German snoozed");
  ASSERT_TRUE(comes_to_sound(0));
  EXPECT_TRUE(evaluate().empty());

  Connection db{Desk::database_file(), Connection::Mode::ReadWrite};
  db::set_config(db, "alarm_snooze:" + id(), time::rfc3339(time::now()));
  EXPECT_EQ(evaluate().size(), 1u);
  ASSERT_TRUE(comes_to_sound(1));

  desk.call("desktop:choose", {{"id", "start:" + id()}});
  start_lesson(desk, "german",
               {{"occurrenceId", desk.next_event("tray:start").at("occurrence_id")}});
  EXPECT_EQ(desk.take_events("alarm:state").back(), nullptr);
  EXPECT_TRUE(comes_to_sound(0));
}

TEST_F(Alarm, ALessonPreparedForItAnswersItWhereverItIsOpened) {
  make_ready({"system-design", "javascript"});
  ASSERT_TRUE(comes_to_sound(1));

  // Resumed from its class, and started as Learn now starts it, naming no appointment.
  const Json resumed = desk.call("resume_classroom_session", {{"subjectId", "system-design"}});
  finish_lesson(desk, resumed.at("lesson"));
  finish_lesson(desk, start_lesson(desk, "javascript"));
  EXPECT_EQ(alarm(), nullptr);
  EXPECT_TRUE(comes_to_sound(0));
  desk.quit();

  Connection db{Desk::database_file()};
  EXPECT_EQ(db.all<std::string>("SELECT disposition FROM schedule_occurrences"),
            (std::vector<std::string>{"completed", "completed"}));
  EXPECT_EQ(db.one<int>("SELECT COUNT(*) FROM study_sessions"), 2);
}

TEST_F(Alarm, WhenItMovesOnOnlyTheNextClassIsHeard) {
  make_ready({"german", "italian"});
  EXPECT_THAT(next_notification().at("body").get<std::string>(),
              HasSubstr("German lesson is ready, with 1 more waiting."));
  ASSERT_TRUE(comes_to_sound(1));
  files::remove(home() / "hold-alerts");
  desk.call("snooze_alarm", {{"occurrenceId", id()}, {"minutes", 10}});
  EXPECT_EQ(alarm().at("course_id"), "italian");
  EXPECT_TRUE(comes_to_sound(0));

  // The fifth round brings the hidden window forward.
  ASSERT_TRUE(eventually([&] {
    SkippingClock::skip(6s);
    return json::bool_at(desk.call("desktop:state"), "/windows/main/focused") == true;
  }));
  auto spoken = speaker.heard();
  std::erase(spoken, "alert");
  EXPECT_THAT(spoken, testing::AllOf(testing::Not(testing::IsEmpty()),
                                     testing::Each("Time to study. Your Italian lesson is waiting. "
                                                   "Start it to stop this alarm.")));
}

TEST_F(Alarm, APauseOrATokenSilencesIt) {
  make_ready({"german"});
  ASSERT_TRUE(comes_to_sound(1));
  desk.call("pause_schedule");
  ASSERT_TRUE(comes_to_sound(0));
  desk.call("resume_schedule");
  ASSERT_TRUE(comes_to_sound(1));

  files::write_whole(home() / "kvt-unlock", "");
  evaluate();
  EXPECT_TRUE(comes_to_sound(0));
  EXPECT_EQ(desk.rejection("start_from_tray", {{"occurrenceId", "any"}}),
            "Nothing is due right now.");
}

}  // namespace
}  // namespace reva::test
