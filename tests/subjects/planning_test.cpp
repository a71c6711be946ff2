#include <functional>

#include "agents/error.hpp"
#include "classroom/readiness.hpp"
#include "classroom/starting.hpp"
#include "classroom/study_times.hpp"
#include "domain/schedule/blocks.hpp"
#include "domain/schedule/changes.hpp"
#include "domain/schedule/daily_pass.hpp"
#include "domain/schedule/dispositions.hpp"
#include "storage/config.hpp"
#include "subjects/engineering/contract.hpp"
#include "subjects/engineering_class.hpp"
#include "subjects/lifecycle.hpp"
#include "subjects/preparation.hpp"

namespace reva::subjects::engineering {
namespace {

namespace schedule = domain::schedule;
using schedule::Occurrence;
namespace sessions = domain::sessions;
using namespace std::chrono_literals;
using test::error_of;

using Planning = EngineeringClass;

TEST_F(Planning, TakesTheNextTopicOnceAndThenReturnsTheUnfinishedSession) {
  const Session first = planned({.slot_id = slot_id});
  const Selection chosen = selection(first);
  EXPECT_EQ(chosen.slug, "lb-terminal-model");
  EXPECT_EQ(chosen.reason, "next topic on the accepted personal path (revision 1)");
  EXPECT_EQ(first.context.selection.at("slot_id"), slot_id);

  EXPECT_EQ(planned({.revisit = true}).id, first.id);
  EXPECT_EQ(db.one<int>("SELECT SUM(times_picked) FROM concepts"), 1);
  const auto open = active_summaries(db, catalog::SubjectKind::Engineering);
  ASSERT_EQ(open.size(), 1);
  EXPECT_EQ(open[0].title, chosen.title);
  EXPECT_TRUE(active_summaries(db, catalog::SubjectKind::Language).empty());
}

TEST_F(Planning, SaysWhyThereIsNothingToTeach) {
  const auto label = program().label;
  EXPECT_EQ(error_of([&] { planned({.revisit = true}); }),
            "no completed modules to revisit in " + label);
  db.run("INSERT INTO mastery (concept_id, state) SELECT id, 'mastered' FROM concepts");
  EXPECT_EQ(error_of([&] { planned(); }),
            "every module in " + label + " is completed; use revisit or pick another subject");
  EXPECT_EQ(selection(planned({.revisit = true})).reason, "explicit revisit of a completed topic");
  db.run("UPDATE classroom_programs SET enabled = 0");
  EXPECT_EQ(error_of([&] { planned(); }), label + " is not enabled");
}

TEST_F(Planning, ALessonInABlockGetsWhatIsLeftOfIt) {
  const auto block = schedule::claim(db, appointment(150).id, course, "study:first", now);
  const Instant opened = now;
  for (const auto& [elapsed, minutes] :
       {std::pair{0min, 60}, {105min, 45}, {130min, 20}, {142min, 150}}) {
    now = opened + elapsed;
    const Session session = planned({.occurrence_id = block.id});
    EXPECT_EQ(session_minutes(db, session, 33), minutes) << elapsed.count();
    skip(db, session.id, now);
  }
  EXPECT_EQ(session_minutes(db, planned(), 33), 33);
}

TEST(LessonLevel, OnlyALearnerWhoStartsFromNothingIsABeginner) {
  using namespace domain::enrollment;
  using domain::placement::Recommendation;
  using enum domain::placement::Route;
  const struct {
    EntryChoice entry;
    Recommendation advice;
    std::string_view level;
  } cases[] = {
      {FoundationsEntry{}, {}, "beginner"},
      {DiagnosticEntry{}, {.route = Foundations}, "beginner"},
      {DiagnosticEntry{}, {.route = Diagnostic, .entry_point = "first"}, "beginner"},
      {DiagnosticEntry{},
       {.route = Diagnostic, .entry_point = "first", .criteria = {{}}},
       "standard"},
      {DiagnosticEntry{}, {.route = Diagnostic, .entry_point = "second"}, "standard"},
      {ManualEntry{"first", {}}, {}, "beginner"},
      {ManualEntry{"first", {"pipes"}}, {}, "standard"},
      {ManualEntry{"second", {}}, {}, "standard"},
  };
  for (const auto& row : cases) {
    const domain::classes::AcceptedPath path{.configuration = {.entry = row.entry},
                                             .recommendation = row.advice};
    EXPECT_EQ(lesson_level(path, "foundations", "first"), row.level) << &row - cases;
    EXPECT_EQ(lesson_level(path, "mechanisms", "first"), "standard");
  }
}

class Starting : public EngineeringClass {
 protected:
  Session start(Occasion asked) {
    asked.service_date = today;
    const auto found = classroom::appointment_to_start(db, course, asked, now);
    return classroom::plan_start(db, course, asked, found, now);
  }

  void complete(const Session& session) {
    activate(db, ready(session, lesson_on(selection(session).concept_id)).id, now);
    submit(db, answer(session, {1, 1, 1, 1, 1}), "", today, now);
  }

  static constexpr std::string_view used_up = "This appointment was already started or resolved.";
};

// A lesson discarded gives the study time back, to the next lesson; one completed ends it.
TEST_F(Starting, AnAppointmentGivesOneLessonAtATimeAndEndsWithIt) {
  const Session session = start({.slot_id = slot_id});
  const auto taken = schedule::today_for_rule(db, slot_id, today).value();
  EXPECT_EQ(taken.session_ref, "study:" + session.id);
  EXPECT_EQ(error_of([&] { start({.occurrence_id = taken.id}); }), used_up);

  skip(db, session.id, now);
  EXPECT_EQ(schedule::get(db, taken.id).disposition, schedule::Disposition::Due);
  const Session next = start({.slot_id = slot_id});
  EXPECT_NE(next.id, session.id);
  EXPECT_EQ(schedule::get(db, taken.id).session_ref, "study:" + next.id);
  complete(next);
  EXPECT_EQ(schedule::get(db, taken.id).disposition, schedule::Disposition::Completed);
  EXPECT_EQ(error_of([&] { start({.slot_id = slot_id}); }), used_up);
}

TEST_F(Starting, ABlockGivesLessonsWhileAWholeOneFits) {
  const auto block = appointment(120);
  complete(start({.slot_id = slot_id}));
  now += 60min;
  const Session second = start({.slot_id = slot_id});
  EXPECT_EQ(schedule::get(db, block.id).session_ref, "study:" + second.id);
  complete(second);
  now += 31min;
  EXPECT_EQ(error_of([&] { start({.slot_id = slot_id}); }), used_up);
}

TEST_F(Starting, ALessonOfAnotherAppointmentLeavesThisOneOpen) {
  const Session older = planned({.occurrence_id = "yesterday's"});
  const auto due = appointment();
  EXPECT_EQ(start({.occurrence_id = due.id}).id, older.id);
  EXPECT_TRUE(schedule::get(db, due.id).pending());
}

TEST_F(Starting, ALessonPreparedForAnAppointmentAnswersItHoweverItIsOpened) {
  const auto due = appointment();
  const auto ready_for = [&](const Occurrence& appointment) {
    const Session session = planned({.occurrence_id = appointment.id});
    return ready(session, lesson_on(selection(session).concept_id));
  };
  const auto study = [&](const Session& session) {
    activate(db, session.id, now);
    submit(db, answer(session, {1, 1, 1, 1, 1}), "", today, now);
  };

  // Learn now, which names no appointment.
  Session session = ready_for(due);
  EXPECT_EQ(start({}).id, session.id);
  EXPECT_EQ(schedule::get(db, due.id).session_ref, "study:" + session.id);
  study(session);
  EXPECT_EQ(schedule::get(db, due.id).disposition, schedule::Disposition::Completed);

  // A resume, and one of a lesson whose appointment the learner skipped since.
  db.run("DELETE FROM schedule_occurrences");
  const auto again = appointment();
  session = ready_for(again);
  EXPECT_EQ(classroom::resume_lesson(db, course, today, now)->id, session.id);
  EXPECT_EQ(schedule::get(db, again.id).disposition, schedule::Disposition::Started);
  EXPECT_EQ(classroom::resume_lesson(db, course, today, now)->id, session.id);
  study(session);
  EXPECT_EQ(schedule::get(db, again.id).disposition, schedule::Disposition::Completed);

  db.run("DELETE FROM schedule_occurrences");
  const auto skipped = appointment();
  session = ready_for(skipped);
  schedule::skip(db, skipped.id, now);
  EXPECT_EQ(classroom::resume_lesson(db, course, today, now)->id, session.id);
  EXPECT_EQ(schedule::get(db, skipped.id).session_ref, std::nullopt);
}

TEST_F(Starting, ALessonOpenedBeforeTheClassTimeAnswersItWhenResumedThen) {
  // Learn now before the study time came, so the lesson was planned for no appointment.
  now -= 2h;
  const Session session = planned();
  ready(session, lesson_on(selection(session).concept_id));
  const auto later = appointment();
  EXPECT_EQ(classroom::resume_lesson(db, course, today, now)->id, session.id);
  EXPECT_EQ(schedule::get(db, later.id).disposition, schedule::Disposition::Scheduled);

  now += 2h;
  EXPECT_EQ(classroom::resume_lesson(db, course, today, now)->id, session.id);
  EXPECT_EQ(schedule::get(db, later.id).session_ref, "study:" + session.id);
  EXPECT_EQ(schedule::get(db, later.id).disposition, schedule::Disposition::Started);
}

// Opened before the class time, as Learn now opens a lesson, and found so when the time comes.
TEST_F(Starting, ALessonOpenAsItsClassTimeComesTakesItOnlyWhileItIsInTheLearnersHands) {
  using schedule::Disposition;
  const auto written = [&](const Session& session) {
    return ready(session, lesson_on(selection(session).concept_id));
  };
  const struct {
    std::string_view name;
    Occasion planned_for;
    std::function<void(const Session&)> then;
    Disposition leaves;
  } cases[] = {
      {"open",
       {},
       [&](const Session& lesson) { activate(db, written(lesson).id, now); },
       Disposition::Started},
      {"being written for the learner's start",
       {},
       [&](const Session& lesson) {
         sessions::mark_awaited(db, claim(db, lesson.id, now).value());
       },
       Disposition::Started},
      {"paused",
       {},
       [&](const Session& lesson) { pause(db, activate(db, written(lesson).id, now).id, now); },
       Disposition::Due},
      {"written and never opened",
       {},
       [&](const Session& lesson) { written(lesson); },
       Disposition::Due},
      {"being written for its study time",
       {},
       [&](const Session& lesson) { claim(db, lesson.id, now); },
       Disposition::Due},
      // The start's lease ran out, and another writer took the lesson up.
      {"written again after the learner's start",
       {},
       [&](const Session& lesson) {
         sessions::mark_awaited(db, claim(db, lesson.id, now - sessions::longest_lease).value());
         claim(db, lesson.id, now);
       },
       Disposition::Due},
      {"failed",
       {},
       [&](const Session& lesson) {
         sessions::fail_preparation(db, claim(db, lesson.id, now).value(), "no tutor", now);
       },
       Disposition::Due},
      {"written by nothing", {}, [](const Session&) {}, Disposition::Due},
      {"planned for another appointment",
       {.occurrence_id = "yesterday's"},
       [&](const Session& lesson) { activate(db, written(lesson).id, now); },
       Disposition::Due},
  };
  for (const auto& row : cases) {
    db.run("DELETE FROM schedule_occurrences");
    now -= 2h;
    const Session lesson = planned(row.planned_for);
    const auto later = appointment();
    now += 2h;
    row.then(lesson);
    schedule::refresh_day(db, today, now);
    EXPECT_EQ(schedule::get(db, later.id).disposition, row.leaves) << row.name;
    if (row.leaves == Disposition::Started) {
      EXPECT_EQ(schedule::get(db, later.id).session_ref, "study:" + lesson.id) << row.name;
    }
    skip(db, lesson.id, now);
  }
}

TEST_F(Starting, ALessonLeftPausedOverItsClassTimeTakesItWhenResumed) {
  now -= 2h;
  const Session lesson = started();
  pause(db, lesson.id, now);
  const auto later = appointment();
  now += 2h;
  schedule::refresh_day(db, today, now);
  EXPECT_EQ(schedule::get(db, later.id).disposition, schedule::Disposition::Due);
  EXPECT_EQ(classroom::resume_lesson(db, course, today, now)->id, lesson.id);
  EXPECT_EQ(schedule::get(db, later.id).session_ref, "study:" + lesson.id);
}

TEST_F(Starting, ALessonOpenAsABlocksTimeComesCountsInIt) {
  now -= 2h;
  const Session lesson = planned();
  const auto block = appointment(120);
  activate(db, ready(lesson, lesson_on(selection(lesson).concept_id)).id, now);
  now += 2h;
  schedule::refresh_day(db, today, now);
  submit(db, answer(lesson, {1, 1, 1, 1, 1}), "", today, now);
  EXPECT_EQ(schedule::get(db, block.id).disposition, schedule::Disposition::Started);
  EXPECT_EQ(schedule::block_progress(db, block.id, now)->lessons_completed, 1);
  EXPECT_EQ(schedule::end_block(db, block.id, now).disposition, schedule::Disposition::Completed);
}

// Moved to an hour that has passed, the study time was never the learner's to keep.
TEST_F(Starting, AnOpenLessonLeavesAStudyTimeThatAChangeLetGo) {
  now -= 30min;
  const auto moved = appointment();
  const Session lesson = started();
  schedule::ScheduleChange change{db, today, now, false};
  classroom::upsert_slot(db, {.id = slot_id,
                              .subject_id = course,
                              .hour = 8,
                              .weekdays = {1, 2, 3, 4, 5, 6, 7},
                              .enabled = true});
  change.settle();
  EXPECT_EQ(schedule::get(db, moved.id).session_ref, schedule::let_go_ref);
  EXPECT_EQ(schedule::started_by(db, schedule::study_ref(lesson.id)), std::nullopt);
}

TEST_F(Starting, NothingUnpreparedIsResumed) {
  const auto due = appointment();
  planned({.occurrence_id = due.id});
  EXPECT_FALSE(classroom::resume_lesson(db, course, today, now));
  EXPECT_TRUE(schedule::get(db, due.id).pending());
}

/// Preparing ahead runs only once setup is finished.
class Preparing : public EngineeringClass {
 protected:
  Preparing() { db::set_config(db, "onboarded", "1"); }
};

TEST_F(Preparing, AFailureAfterTheClaimIsRecordedAndCanBeRetriedAtOnce) {
  now = time::now();
  const Session session = planned();
  const auto lease = claim(db, session.id, now).value();
  EXPECT_EQ(error_of([&] { claim(db, session.id, now); }),
            "This lesson is already being prepared. Wait for it to finish.");

  // The limit falls inside a character.
  const std::string failure = std::string(7999, 'x') + "ééé";
  EXPECT_EQ(error_of([&] { under_lease(db, lease, [&] { throw Refusal(failure); }); }), failure);
  EXPECT_EQ(sessions::preparation(db, session.id).error, std::string(7999, 'x'));
  const auto again = claim(db, session.id, now).value();
  EXPECT_EQ(sessions::preparation(db, session.id).attempts, 2);

  // Cut before its mask, the password's first letters would be kept.
  const std::string filler(7980, 'x');
  error_of([&] {
    under_lease(db, again, [&] { throw Refusal(filler + " http://learner:Secret99@proxy:3128"); });
  });
  EXPECT_EQ(sessions::preparation(db, session.id).error, filler + " http://learner:***@");
}

TEST_F(Preparing, ATutorOutOfTimeIsToldWithWhatToDo) {
  now = time::now();
  const Session session = planned();
  const auto lease = claim(db, session.id, now).value();
  const auto said = error_of([&] {
    under_lease(db, lease, [] { throw GenError::timed_out(std::chrono::seconds{720}); });
  });
  EXPECT_EQ(said,
            "The tutor did not finish the lesson within 720s, so it was stopped. Try again; if it "
            "keeps taking this long, choose a faster model or another tutor in the class's "
            "settings.");
  EXPECT_EQ(sessions::preparation(db, session.id).error, said);
}

TEST_F(Preparing, AnAppointmentWantsItsLessonFromTwentyMinutesBefore) {
  const auto wanting = [&](Instant at) { return readiness::wanting_preparation(db, today, at); };
  EXPECT_TRUE(wanting(now - 20min - 1s).empty());
  ASSERT_EQ(wanting(now - 20min).size(), 1);
  EXPECT_EQ(wanting(now + 1h).size(), 1);

  db::set_config(db, "schedule_paused", "1");
  EXPECT_TRUE(wanting(now).empty());
  db::remove_config(db, "schedule_paused");
  // A lesson the learner is in takes the appointment; one that nothing writes is written for it.
  const Session learn_now = planned();
  EXPECT_EQ(wanting(now).size(), 1);
  activate(db, ready(learn_now, lesson_on(selection(learn_now).concept_id)).id, now);
  EXPECT_TRUE(wanting(now).empty());
}

TEST_F(Preparing, ReadinessFollowsTheAppointmentsOwnSession) {
  const auto due = appointment();
  const auto state = [&] { return readiness::for_occurrence(db, due.id, course, now); };
  const auto wanted = [&] { return readiness::wanting_preparation(db, today, now).size(); };
  EXPECT_EQ(state()->readiness, readiness::Readiness::Unprepared);
  EXPECT_EQ(wanted(), 1);

  // The class's lesson that a start opens is the one the appointment waits for: left alone while
  // the learner is in it, ringing while it waits paused, and written for it while nothing writes
  // it, also where it answers another appointment.
  now = time::now();
  for (const bool for_another : {false, true}) {
    const Session open =
        planned(for_another ? Occasion{.occurrence_id = "yesterday's"} : Occasion{});
    EXPECT_EQ(state()->readiness, readiness::Readiness::Unprepared) << for_another;
    EXPECT_EQ(state()->session_id, open.id) << for_another;
    EXPECT_EQ(wanted(), 1) << for_another;
    activate(db, ready(open, lesson_on(selection(open).concept_id)).id, now);
    EXPECT_TRUE(state()->underway) << for_another;
    pause(db, open.id, now);
    EXPECT_EQ(state()->readiness, readiness::Readiness::LessonOpen) << for_another;
    EXPECT_FALSE(state()->underway) << for_another;
    EXPECT_EQ(state()->error, std::nullopt) << for_another;
    EXPECT_EQ(wanted(), 0) << for_another;
    skip(db, open.id, now);
  }
  EXPECT_EQ(state()->readiness, readiness::Readiness::Unprepared);
  EXPECT_EQ(state()->session_id, "");

  // Planned for the appointment but taken up by no preparation, as when the desk quit before its
  // tutor started: the next look takes it, and only a live lease is a preparation.
  const Session session = planned({.occurrence_id = due.id});
  EXPECT_EQ(state()->readiness, readiness::Readiness::Unprepared);
  EXPECT_EQ(state()->session_id, session.id);
  EXPECT_EQ(wanted(), 1);
  const auto lease = claim(db, session.id, now).value();
  EXPECT_EQ(state()->readiness, readiness::Readiness::Preparing);
  EXPECT_EQ(wanted(), 0);
  now += sessions::longest_lease;
  EXPECT_EQ(state()->readiness, readiness::Readiness::Unprepared);
  now -= sessions::longest_lease;
  record_failure(db, lease, "no tutor");
  EXPECT_EQ(state()->readiness, readiness::Readiness::Failed);
  EXPECT_EQ(state()->error, "no tutor");

  ready(session, lesson_on(selection(session).concept_id));
  EXPECT_EQ(state()->readiness, readiness::Readiness::Ready);
  EXPECT_FALSE(state()->underway);
  activate(db, session.id, now);
  EXPECT_TRUE(state()->underway);
  pause(db, session.id, now);
  EXPECT_EQ(state()->readiness, readiness::Readiness::LessonOpen);
  EXPECT_FALSE(state()->underway);
  skip(db, session.id, now);
  EXPECT_EQ(state()->session_id, "");
}

// As when Learn now failed before the class time. A failure once preparing ahead took it up for the
// appointment is left to the learner's retry, and so is one whose tries are used up.
TEST_F(Preparing, AClassLessonWhoseWritingFailedIsWrittenAgainForItsAppointmentOnce) {
  const auto due = appointment();
  const auto state = [&] { return readiness::for_occurrence(db, due.id, course, now); };
  const auto wanted = [&] { return readiness::wanting_preparation(db, today, now).size(); };
  now = time::now();
  const Session learn_now = planned();
  record_failure(db, claim(db, learn_now.id, now).value(), "no tutor");
  EXPECT_EQ(state()->readiness, readiness::Readiness::Unprepared);
  EXPECT_EQ(state()->error, std::nullopt);
  EXPECT_EQ(wanted(), 1);
  db.run("UPDATE study_preparation_jobs SET attempts = ?1", sessions::cut_off_tries);
  EXPECT_EQ(state()->readiness, readiness::Readiness::Failed);
  EXPECT_EQ(wanted(), 0);
  db.run("UPDATE study_preparation_jobs SET attempts = 1");

  // Preparing ahead takes it up for the appointment, and it fails again.
  readiness::record_taken_up(db, due.id, learn_now.id);
  const auto again = claim(db, learn_now.id, now).value();
  EXPECT_EQ(sessions::preparation(db, learn_now.id).attempts, 2);
  EXPECT_EQ(state()->readiness, readiness::Readiness::Preparing);
  EXPECT_EQ(wanted(), 0);
  record_failure(db, again, "still no tutor");
  EXPECT_EQ(state()->readiness, readiness::Readiness::Failed);
  EXPECT_EQ(state()->error, "still no tutor");
  EXPECT_EQ(wanted(), 0);
}

// As when a quit cut off the preparation of a lesson that a start had given the appointment.
TEST_F(Preparing, ALessonThatTookItsAppointmentIsWantedAgainOnlyWhileNothingWritesIt) {
  const auto due = appointment();
  now = time::now();
  const Session lesson = planned();
  schedule::claim(db, due.id, course, schedule::study_ref(lesson.id), now);
  const auto wanted = [&] { return readiness::wanting_preparation(db, today, now); };
  ASSERT_EQ(wanted().size(), 1);
  EXPECT_EQ(wanted()[0].occurrence_id, due.id);

  const auto lease = claim(db, lesson.id, now).value();
  EXPECT_TRUE(wanted().empty());
  record_failure(db, lease, "no tutor");
  EXPECT_TRUE(wanted().empty());
}

TEST_F(Preparing, ARefusalToPlanReadsAsAFailureUntilTheLearnerPlansTheLesson) {
  const auto due = appointment();
  const auto state = [&] { return readiness::for_occurrence(db, due.id, course, now); };
  readiness::record_refusal(db, due.id, "The curriculum changed.");
  EXPECT_TRUE(readiness::wanting_preparation(db, today, now).empty());
  ASSERT_TRUE(state());
  EXPECT_EQ(state()->readiness, readiness::Readiness::Failed);
  EXPECT_EQ(state()->error, "The curriculum changed.");

  planned({.occurrence_id = due.id});
  EXPECT_EQ(state()->readiness, readiness::Readiness::Unprepared);
}

}  // namespace
}  // namespace reva::subjects::engineering
