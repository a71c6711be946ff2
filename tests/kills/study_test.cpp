#include "support/study.hpp"

#include <map>
#include <set>

#include <fmt/core.h>
#include <gmock/gmock.h>

#include "base/time.hpp"
#include "domain/assessments/engine.hpp"
#include "kills/trials.hpp"
#include "support/database.hpp"
#include "support/enrolment.hpp"
#include "support/sandbox.hpp"
#include "support/tutor.hpp"

namespace reva::test::kills {
namespace {

const std::string course = "linux-bash";
const Json the_class{{"subjectId", course}};

/// What the desk said it had done: each entry was answered with success before a kill.
struct Acknowledged {
  bool enrolled = false;
  bool booked = false;
  std::set<std::string> started;
  std::set<std::string> submitted;
  /// The revision of a lesson check's answers, by its round.
  std::map<std::string, std::int64_t> answers;
  /// Each extra study time, as minutes of the day, and whether it was last made or removed.
  std::map<int, bool> extra_times;
  /// The study time whose change was sent last, which the kill may have come before or after.
  std::optional<int> changing;
};

/// A learner of the Linux course who joins it, studies a lesson a day and moves a study time about,
/// until the desk is killed; every trial is a new study day.
class Study : public testing::Test {
 protected:
  void finish(const Json& lesson) {
    const auto id = lesson.at("session_id").get<std::string>();
    acknowledged.started.insert(id);
    auto db = read();
    const auto round_id = json::text_at(lesson, "/check/round_id").value();
    const auto round = domain::assessments::round(db, round_id);
    Json check{{"sessionId", id}, {"roundId", round.id}, {"expectedRevision", round.revision}};
    for (const auto& item : round.items) {
      Json answer = check;
      answer["questionId"] = item.body.at("id");
      answer["choice"] = json::uint_at(item.body, "/correct_index").value();
      const Json saved = desk.call("save_class_check_answer", answer);
      check["expectedRevision"] = saved.at("revision");
      acknowledged.answers[round_id] = saved.at("revision").get<std::int64_t>();
    }
    check["reflection"] = "";
    desk.call("submit_class_check", check);
    acknowledged.submitted.insert(id);
  }

  /// One study day's writes, then study times made and removed until the kill.
  void study(int day) {
    // A kill may have come after the desk kept a step but before it answered: the learner finds
    // the class joined, or a half-made booking to make again.
    if (!acknowledged.enrolled) {
      if (!enrolled()) enrol(desk, course);
      acknowledged.enrolled = true;
    }
    if (!acknowledged.booked) {
      if (const auto left = slot_at(0)) desk.call("delete_classroom_slot", {{"id", *left}});
      book_daily(desk, course);
      acknowledged.booked = true;
    }
    if (const Json open = desk.call("resume_classroom_session", the_class); !open.is_null()) {
      finish(open.at("lesson"));
    }
    if (const Json lesson = todays_lesson(desk, course);
        lesson.value("lifecycle", "") == "active") {
      finish(lesson);
    }
    for (int step = day;; ++step) {
      const int minutes = 120 + (step % 40) * 30;
      const bool make = !acknowledged.extra_times[minutes];
      acknowledged.changing = minutes;
      if (make) {
        desk.call("upsert_classroom_slot", {{"input",
                                             {{"subject_id", course},
                                              {"hour", minutes / 60},
                                              {"minute", minutes % 60},
                                              {"weekdays", {1, 2, 3, 4, 5}},
                                              {"enabled", true}}}});
      } else {
        desk.call("delete_classroom_slot", {{"id", slot_at(minutes).value()}});
      }
      acknowledged.extra_times[minutes] = make;
    }
  }

  static bool enrolled() {
    return read().exists(
        "SELECT 1 FROM enrollment_drafts WHERE course_id = ?1 AND status = 'accepted'", course);
  }

  std::optional<std::int64_t> slot_at(int minutes) {
    return read().first<std::int64_t>(
        "SELECT id FROM classroom_schedule_slots WHERE subject_id = ?1 AND hour = ?2 AND minute = "
        "?3",
        course, minutes / 60, minutes % 60);
  }

  void expect_nothing_lost() {
    auto db = read();
    if (acknowledged.enrolled) {
      EXPECT_TRUE(enrolled());
    }
    if (acknowledged.booked) {
      EXPECT_TRUE(slot_at(0).has_value()) << "the daily study time is gone";
    }
    for (const auto& id : acknowledged.started) {
      EXPECT_TRUE(db.exists("SELECT 1 FROM study_sessions WHERE id = ?1", id)) << id;
    }
    for (const auto& id : acknowledged.submitted) {
      EXPECT_EQ(db.first<std::string>("SELECT status FROM study_sessions WHERE id = ?1", id),
                "completed")
          << id;
    }
    for (const auto& [round_id, revision] : acknowledged.answers) {
      EXPECT_GE(domain::assessments::round(db, round_id).revision, revision) << round_id;
    }
    for (const auto& [minutes, made] : acknowledged.extra_times) {
      EXPECT_EQ(slot_at(minutes).has_value(), made) << "the study time at minute " << minutes;
    }
  }

  /// The desk answers, and the class is still whole: an open lesson resumes with its check.
  void expect_coherent() {
    EXPECT_NO_THROW(desk.call("get_dashboard"));
    const Json open = desk.call("resume_classroom_session", the_class);
    if (!open.is_null()) {
      EXPECT_TRUE(json::text_at(open, "/lesson/check/round_id").has_value()) << open;
    }
  }

  static Connection read() { return Connection{Desk::database_file(), Connection::Mode::ReadOnly}; }

  Tutor tutor;
  Desk desk;
  Acknowledged acknowledged;
};

TEST_F(Study, NothingAnsweredIsLostWhenTheDeskIsKilledMidWrite) {
  Trials trials{"study", 0.3};
  const Date first_day = time::parse_date(time::study_day()).value();
  int cut = 0;
  for (int trial = 0; trial < trials.count(); ++trial) {
    SCOPED_TRACE(fmt::format("kill {} of the study trials", trial + 1));
    const auto moment = trials.moment(std::chrono::milliseconds{500});
    cut += kill_during(desk, moment, [&] { study(trial); });
    if (acknowledged.changing) {
      // Whatever the kill left, the restart must keep.
      const int minutes = *std::exchange(acknowledged.changing, std::nullopt);
      acknowledged.extra_times[minutes] = slot_at(minutes).has_value();
    }
    set_env("VELLACORD_DATE", time::format_date(first_day + std::chrono::days{trial + 1}));
    desk.restart();
    expect_sound_database();
    expect_nothing_lost();
    expect_coherent();
    if (HasFailure()) break;
  }
  std::cout << fmt::format("{} of {} kills cut a write short\n", cut, trials.count());
}

}  // namespace
}  // namespace reva::test::kills
