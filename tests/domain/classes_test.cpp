/*
 * Tests how a learner's class is made and steered: enrolling accepts a recommendation as a path,
 * each later change or enrolment adds a revision, and settings are kept in a live configuration
 * beside it. The helpers that study, change or peek act on the class named by course, so a test
 * switches class by assigning that member first. change() and study() need an existing path,
 * because both read the current one. Failed lessons lead to bridge proposals, and an accepted
 * bridge alters what next() returns.
 */
#include <gmock/gmock.h>

#include "base/lists.hpp"
#include "domain/classes/accept.hpp"
#include "domain/classes/changes.hpp"
#include "domain/classes/next_topic.hpp"
#include "domain/classes/settings.hpp"
#include "domain/languages/program.hpp"
#include "domain/mastery/mastery.hpp"
#include "domain/own_course.hpp"
#include "domain/programs/program_row.hpp"
#include "domain/sessions/leases.hpp"
#include "domain/sessions/lifecycle.hpp"
#include "support/database.hpp"
#include "support/enrolment.hpp"
#include "support/sandbox.hpp"

namespace reva::domain::classes {
namespace {

using test::error_of;
using test::OwnCourse;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr std::string_view today = "2026-03-02";
// Enters the course partway; the bridge tests rely on this, since they bring lb-streams back for a
// learner who began here.
constexpr std::string_view from_mechanisms =
    R"({"entry": {"route": "manual", "entry_point": "mechanisms", "familiar_competencies": []}})";

std::vector<std::string> ids(const std::vector<placement::PathTopic>& topics) {
  return lists::map(topics, &placement::PathTopic::id);
}

class Classes : public test::WithDatabase {
 protected:
  Classes() { test::add_programs(db); }

  // Moves the shared clock before returning it, so each call gives a later time; study() builds a
  // distinct request key from it.
  Instant tick() { return clock += std::chrono::minutes{1}; }

  void add_study_time(std::string_view course_id, int hour, int minute) {
    db.run(R"sql(
        INSERT INTO classroom_schedule_slots(subject_id, hour, minute, created_at)
        VALUES (?1, ?2, ?3, ''))sql",
           course_id, hour, minute);
  }

  ClassStatus status(std::string_view course_id) {
    return db.one<ClassStatus>("SELECT status FROM classes WHERE course_id = ?1", course_id);
  }

  placement::Recommendation change(const PathChange& edit) {
    // Reads the revision afresh, so successive edits each build on the latest path.
    return revise(db, {course, current_path(db, course)->revision, edit}, tick()).recommendation;
  }

  /// Studies a lesson on the topic from its planning to its result.
  void study(std::string_view slug, bool passed) {
    using sessions::Stage;
    // Enrolling without a study time leaves a class Paused, so every class is set active before
    // the lesson is planned.
    db.run("UPDATE classes SET status = 'active'");
    const auto id =
        sessions::plan(db,
                       {.request_key = time::rfc3339(tick()),
                        .owner = sessions::ClassOwner{current_path(db, course)->reference},
                        .stages = {Stage::Learn, Stage::Feedback},
                        .selection = {{"slug", slug}}},
                       clock)
            .id;
    // The lease is handed on to publish the prepared lesson, which comes before activation. The
    // session is read again between the later steps so that each one passes current revisions.
    const auto lease = sessions::claim_preparation(db, id, clock, sessions::longest_lease);
    sessions::publish_preparation(db, *lease, {"A lesson", Json::object(), Json::object()}, clock);
    sessions::activate_inner(db, id, sessions::get(db, id).revision, clock, false);
    sessions::save_checkpoint(db, id, sessions::get(db, id).checkpoint.revision, {Stage::Feedback},
                              clock);
    const auto read = sessions::get(db, id);
    // The result reaches the bridge proposals: a failed lesson scores 0.4, the value expected
    // there.
    sessions::finish(db, id, read.revision, read.checkpoint.revision,
                     sessions::Disposition::Completed, clock, [&](Connection&) -> Json {
                       return {{"result", {{"passed", passed}, {"score", passed ? 1.0 : 0.4}}}};
                     });
  }

  std::string next() {
    // Peeks, because next_concept can give another topic when it is called again.
    const auto topic = peek_next_concept(db, course);
    if (!topic) return "nothing";
    return topic->topic.slug + (topic->is_bridge ? " as a bridge" : "");
  }

  std::string course = "linux-bash";
  Instant clock = time::now();
};

TEST_F(Classes, EnrollingAgainKeepsTheClassAndItsEarlierPath) {
  const AcceptedPath first = test::enrol(db, course, R"({"pace": {"weekly_minutes": 90}})");
  const AcceptedPath second = test::enrol(db, course, from_mechanisms);
  EXPECT_EQ(second.reference.class_id, first.reference.class_id);
  EXPECT_EQ(second.revision, 2);
  EXPECT_TRUE(json::same(*current_path(db, course), second));
  EXPECT_TRUE(json::same(read_path(db, first.reference.path_revision_id), first));
  // The second enrolment names no pace, and the 90 minutes of the first remain.
  EXPECT_EQ(classroom::program_row(db, course).target_weekly_minutes, 90);
}

TEST_F(Classes, ARepeatedAcceptanceGivesThePathThatItMade) {
  const AcceptedPath first = test::enrol(db, course);
  change(Bypass{{"lb-help"}});
  const auto& plan = first.recommendation;
  // The path is at revision 2 by now, yet repeating the acceptance returns the reference of
  // revision 1. It stores nothing, so the count stays at 2: the enrolment and the bypass.
  EXPECT_EQ(accept(db, {plan.draft_id, 1, plan.id}, today, tick()).reference, first.reference);
  EXPECT_EQ(error_of([&] {
              accept(db, {plan.draft_id, 1, "another"}, today, tick());
            }),
            "This draft was accepted with a different recommendation.");
  EXPECT_EQ(test::count(db, "path_revisions"), 2);
}

TEST_F(Classes, AClassStartsActiveOnlyWithAStudyTimeThatIsFree) {
  add_study_time("javascript", 9, 0);
  add_study_time("typescript", 9, 15);
  // Order matters: javascript takes 09:00 first, typescript at 09:15 then collides with it, and
  // german has no study time at all.
  for (const auto* id : {"javascript", "typescript", "german"}) test::enrol(db, id);
  EXPECT_EQ(status("javascript"), ClassStatus::Active);
  EXPECT_EQ(status("typescript"), ClassStatus::Paused);
  EXPECT_EQ(status("german"), ClassStatus::Paused);
  EXPECT_EQ(test::count(db, "classroom_programs WHERE enabled"), 1);
}

TEST_F(Classes, AFailedAcceptanceStoresNothing) {
  EXPECT_EQ(error_of([&] {
              test::enrol(db, course,
                          R"({"tutor": {"provider": "custom", "custom_agent_bin": "'a"}})");
            }),
            "provider API error: custom command has an unclosed quote");

  const auto draft = test::save_draft(db, "german", R"({"goal": {"note": "Travel"}})");
  // The recommendation is made while the language data still exists, so that the failure comes
  // during acceptance. The goal "Travel" must not remain in the program row either.
  const auto plan = placement::recommend(db, draft.id, 1);
  db.run("DELETE FROM language_programs");
  EXPECT_EQ(error_of([&] {
              accept(db, {draft.id, 1, plan.id}, today, tick());
            }),
            "Language data is not initialized. Restart the app and retry.");
  EXPECT_EQ(classroom::program_row(db, "german").learning_goal, "");
  EXPECT_EQ(test::count(db, "classes"), 0);
}

TEST_F(Classes, ALanguageKeepsItsStartOnceItHasALesson) {
  course = "german";
  test::enrol(db, course);
  // No lesson exists yet, so this enrolment can still move the start to A2 and January. After the
  // lesson, the third one sets the current level to A1 but leaves both start values alone.
  test::set_env("VELLACORD_DATE", "2026-01-01");
  test::enrol(
      db, course,
      R"({"entry": {"route": "manual", "entry_point": "A2", "familiar_competencies": []}})");
  study("a unit", true);

  test::set_env("VELLACORD_DATE", "2026-06-01");
  test::enrol(db, course);
  const auto program = language::program_row(db, course);
  EXPECT_EQ(program.current_level, "A1");
  EXPECT_EQ(program.start_level, "A2");
  EXPECT_EQ(program.start_date, "2026-01-01");
}

TEST_F(Classes, SettingsChangeTheLiveConfigurationAndNoPath) {
  using enum enrollment::FocusPolicy;
  add_study_time(course, 9, 0);
  // Nothing was enrolled before this call; setting a policy is enough to create a class, whose
  // path keeps its own Advisory.
  set_focus_policy(db, course, Strict, today, tick());
  set_audio_preference(db, course, {.enabled = true}, today, tick());
  EXPECT_EQ(status(course), ClassStatus::Active);

  // Edits the program row directly and lets the sync carry it over. Model, goal and the paused
  // state follow the row, while focus and audio, which this statement does not touch, keep their
  // values.
  db.run("UPDATE classroom_programs SET enabled = 0, model = 'haiku', learning_goal = 'Servers'");
  sync_configuration(db, course, tick());
  const auto live = current_configuration(db, course).value();
  EXPECT_EQ(live.tutor, (enrollment::TutorPreference{"claude", "haiku"}));
  EXPECT_EQ(note_of(live.goal), "Servers");
  EXPECT_EQ(live.focus_policy, Strict);
  EXPECT_TRUE(live.audio.enabled);
  EXPECT_EQ(status(course), ClassStatus::Paused);
  EXPECT_EQ(current_path(db, course)->configuration.focus_policy, Advisory);
}

TEST_F(Classes, EveryCourseGetsADefaultPathUnlessAnEnrolmentIsUnderWay) {
  test::save_draft(db, "german");
  for (const auto& each : catalog::built_in()) {
    // error_of gives "(nothing thrown)" when the call succeeds, so one comparison covers both
    // outcomes. Only german has an open draft; the other courses make up the 8 classes.
    EXPECT_EQ(error_of([&] { ensure_default_path(db, each.id, today, tick()); }),
              each.id != "german" ? "(nothing thrown)"
                                  : "Finish choosing this class's starting point, or accept its "
                                    "suggested path, before starting a lesson.");
  }
  EXPECT_EQ(test::count(db, "classes"), 8);
}

TEST_F(Classes, ATopicMovesBetweenTheListsOfItsPlan) {
  test::enrol(db, course);
  EXPECT_THAT(ids(change(Bypass{{"lb-help", "lb-search"}}).bypassed),
              ElementsAre("lb-help", "lb-search"));

  // Checking out a bypassed topic takes it off that list, while earlier_topics holds the topics of
  // both.
  const auto checked = change(CheckOut{{"lb-help"}, "assessment-1"});
  EXPECT_THAT(ids(checked.bypassed), ElementsAre("lb-search"));
  EXPECT_THAT(ids(checked.checked), ElementsAre("lb-help"));
  EXPECT_THAT(ids(checked.earlier_topics), ElementsAre("lb-help", "lb-search"));

  const auto included = change(Include{{"lb-help", "lb-search"}});
  EXPECT_TRUE(json::same(
      included,
      path_history(db, current_path(db, course)->reference.class_id).front().recommendation));
}

TEST_F(Classes, ARefusedChangeMakesNoRevision) {
  test::enrol(db, course);
  db.run("INSERT INTO mastery(concept_id, state) VALUES (?1, 'mastered')",
         test::concept_id(db, "lb-streams"));
  // The first case pairs a valid topic with a foreign one, and the whole edit is refused, not just
  // the bad slug. Including lb-help changes nothing, as it was never set aside.
  const std::pair<PathChange, std::string_view> cases[] = {
      {Bypass{{"lb-help", "js-event-loop"}}, "js-event-loop is not a topic of this course."},
      {Bypass{{"lb-streams"}},
       "Standard streams and redirection is already completed here; there is nothing to bypass."},
      {CheckOut{{"lb-streams"}}, "That change would leave the route as it is."},
      {Include{{"lb-help"}}, "That change would leave the route as it is."}};
  for (const auto& [edit, text] : cases) EXPECT_EQ(error_of([&] { change(edit); }), text);
  EXPECT_EQ(test::count(db, "path_revisions"), 1);
}

TEST_F(Classes, ALearnerWhoPassesDailyCompletesEveryCourse) {
  for (const auto& each : catalog::built_in()) {
    if (each.kind == catalog::SubjectKind::Language) continue;
    test::enrol(db, each.id);
    const auto topics = std::ssize(mastery::overview(db, each.id));
    std::string day{today};
    // Each turn is one simulated day with a perfect score. The bound of 8 days per topic, so 80
    // for a course of 10, ends a route that would never finish, and the check below then fails.
    for (int left = 8 * topics; left > 0; --left, day = mastery::add_days(day, 1)) {
      const auto topic = next_concept(db, each.id, day);
      if (!topic) break;
      mastery::record_quiz_outcome(db, topic->id, day, 1.0);
    }
    EXPECT_TRUE(std::ranges::all_of(mastery::overview(db, each.id), mastery::is_completed,
                                    &mastery::MasteryEntry::state))
        << each.id;
  }
}

TEST_F(Classes, TheRouteWaitsForEveryPrerequisiteThatIsNotSetAside) {
  EXPECT_EQ(next(), "nothing");
  test::enrol(db, course);
  // Reading a topic does not complete it, so the route stays where it is.
  mastery::record_course_read(db, next_concept(db, course, today)->id, today);
  EXPECT_EQ(next(), "lb-terminal-model");

  change(Bypass{{"lb-terminal-model"}});
  // The arguments are the same each time, yet the answer goes round three open topics and returns
  // to the first, so asking is itself what moves the turn on.
  for (const auto* slug : {"lb-navigation", "lb-help", "lb-streams", "lb-navigation"}) {
    EXPECT_EQ(next_concept(db, course, today)->slug, slug);
  }
}

TEST_F(Classes, AFailedCheckProposesABridgeThatIsThenTaughtOnce) {
  test::enrol(db, course, from_mechanisms);
  study("lb-streams", true);
  study("lb-permissions", true);
  EXPECT_THAT(bridge_proposals(db, course), IsEmpty());

  study("lb-text-inspection", false);
  study("lb-pipelines", false);
  // Two lessons failed, but only one proposal is made. Declining it for lb-pipelines brings up the
  // one for lb-text-inspection.
  const auto proposals = bridge_proposals(db, course);
  ASSERT_EQ(proposals.size(), 1);
  EXPECT_EQ(proposals[0].topic.id, "lb-streams");
  EXPECT_EQ(proposals[0].before.id, "lb-pipelines");
  EXPECT_EQ(proposals[0].score, 0.4);

  change(DeclineBridge{"lb-streams", "lb-pipelines"});
  EXPECT_EQ(bridge_proposals(db, course).at(0).before.id, "lb-text-inspection");

  // Accepting a bridge that was declined also clears it from the declined list, and no further
  // proposal appears while it waits.
  EXPECT_THAT(change(AcceptBridge{"lb-streams", "lb-pipelines"}).declined_bridges, IsEmpty());
  EXPECT_THAT(bridge_proposals(db, course), IsEmpty());
  EXPECT_EQ(next(), "lb-streams as a bridge");
  study("lb-streams", true);
  // This unrelated revision shows that a bridge already taught does not return with a new path.
  change(Bypass{{"lb-capstone"}});
  EXPECT_EQ(next(), "lb-pipelines");
}

TEST_F(Classes, AChangedCourseNeedsANewPath) {
  const OwnCourse own;
  own.move_topics_here(db);
  course = own.id;
  test::enrol(db, course, from_mechanisms);
  change(AcceptBridge{"lb-streams", "lb-pipelines"});

  own.publish("v2");
  // The bridge accepted earlier is still offered after the curriculum changes, although edits are
  // refused. The path enrolled next has no bridge, so after v3 the same call throws.
  EXPECT_EQ(next(), "lb-streams as a bridge");
  EXPECT_EQ(error_of([&] { change(Bypass{{"lb-search"}}); }),
            "The curriculum changed. Review a new path before revising this one.");
  test::enrol(db, course);
  EXPECT_EQ(next(), "lb-terminal-model");

  own.publish("v3");
  EXPECT_EQ(error_of([&] { next(); }),
            "The curriculum changed. Review a new path before starting another lesson.");
}

}  // namespace
}  // namespace reva::domain::classes
