/*
 * Drives enrolment from outside, sending commands to a `test::Desk` and comparing the JSON
 * replies, the refusal texts and what outlives a restart. A draft is saved first, may be placed by
 * a check made of question rounds, and becomes a class path when accepted; a unit challenge can
 * then revise that path. Drafts, rounds and paths each carry a revision, which a caller hands back
 * as the expected one. Much of the testing therefore turns on which revision is current at each
 * step, so reordering calls changes what later ones should answer.
 */
#include "support/enrolment.hpp"

#include <gmock/gmock.h>

#include "catalog/catalog.hpp"
#include "storage/config.hpp"
#include "support/database.hpp"

namespace reva::commands {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr std::string_view by_check = R"({"entry": {"route": "diagnostic"}})";

/// Which choice is taken on a question. The right one has the id "1", wherever it stands.
using Pick = std::function<Json(const Json& question)>;
const Pick right = [](const Json&) -> Json { return "1"; };
const Pick wrong = [](const Json&) -> Json { return "2"; };
const Pick first_shown = [](const Json& question) -> Json { return question["choices"][0]["id"]; };

// `args` is taken by value, so a shared object such as `shell` or `old_answers` stays as it was.
// On a key that both hold, `more` wins: this is how a case swaps one `roundId` or `questionId` for
// another.
Json with(Json args, const Json& more) {
  args.update(more);
  return args;
}

// Holds the desk and the steps that several tests share. The helpers go through `desk.call`, so
// they are for steps that should succeed; a refusal is tested with `desk.rejection` directly.
class Enrolment : public testing::Test {
 protected:
  /// Answers and submits a round of a "placement" or a "unit_challenge" of `owner`.
  Json sit(std::string_view kind, const Json& owner, const Json& view, const Pick& pick) {
    Json args =
        with(owner, {{"roundId", view["round_id"]}, {"expectedRevision", view["revision"]}});
    for (const Json& question : view["questions"]) {
      const Json response = {{"answer", pick(question)}, {"status", "answered"}};
      // The reply to a save is the round's next revision. It replaces the old one in `args`, so
      // the following save, and the submission after the loop, name the current revision. The
      // question and response go into a copy and never reach the submission.
      args["expectedRevision"] =
          desk.call(fmt::format("save_{}_response", kind),
                    with(args, {{"questionId", question["id"]}, {"response", response}}));
    }
    return desk.call(fmt::format("submit_{}_round", kind), args);
  }

  Json start_check(const Json& draft) {
    return desk.call(
        "start_placement_check",
        {{"draftId", draft["id"]}, {"expectedRevision", draft["revision"]}, {"restart", false}});
  }

  // Sits a single round and finishes with it, so it suits checks that need no follow-up. A test
  // that wants the follow-up calls `start_check` and `sit` itself.
  Json take_check(const Json& draft, const Pick& pick) {
    const Json owner = {{"draftId", draft["id"]}};
    const Json graded = sit("placement", owner, start_check(draft), pick);
    return desk.call("finish_placement_check", with(owner, {{"roundId", graded["round_id"]}}));
  }

  Json start_challenge(std::string_view unit, bool restart = false) {
    return desk.call("start_unit_challenge", with(shell, {{"unit", unit}, {"restart", restart}}));
  }

  // `path_revision` is the revision of the class path that the challenge would change, not that of
  // the challenge's own round.
  Json application(const Json& challenge, int path_revision) {
    return with(shell,
                {{"attemptId", challenge["attempt_id"]}, {"expectedRevision", path_revision}});
  }

  const Json shell = {{"courseId", "linux-bash"}};
  test::Desk desk;
};

TEST_F(Enrolment, EveryCourseCanBeEnteredByEveryRoute) {
  for (const auto& course : catalog::built_in()) {
    SCOPED_TRACE(course.id);
    const Json named = {{"courseId", course.id}};
    const auto& stages = course.entry_points;
    EXPECT_EQ(desk.call("get_class_path", named), nullptr);

    // `path` is the reply to an acceptance. The stored path must equal it, the draft must be gone,
    // and the event must carry the same revision. Earlier topics are absent only at stage 0, as
    // nothing comes before it.
    const auto expect_path = [&](const Json& path, std::string_view route, std::size_t stage) {
      EXPECT_EQ(path["recommendation"]["route"], route);
      EXPECT_EQ(path["recommendation"]["entry_point"], stages[stage].id);
      EXPECT_EQ(path["recommendation"]["earlier_topics"].empty(), stage == 0);
      EXPECT_EQ(desk.call("get_class_path", named), path);
      EXPECT_EQ(desk.call("get_enrollment_draft", named), nullptr);
      EXPECT_EQ(desk.next_event("classroom:state")["revision"], path["revision"]);
    };

    // Only a language course is given a target level here; the other kinds enrol with an empty
    // configuration.
    const bool is_language = course.kind == catalog::SubjectKind::Language;
    expect_path(
        test::enrol(desk, course.id, is_language ? R"({"goal": {"target_level": "B2"}})" : "{}"),
        "foundations", 0);

    // Indexes 2 here and 3 below mean that every built-in course must have at least four entry
    // points. The same course is enrolled again each time, so each acceptance replaces the path
    // before it.
    const Json manual = {{"route", "manual"},
                         {"entry_point", stages[2].id},
                         {"familiar_competencies", Json::array()}};
    expect_path(test::enrol(desk, course.id, json::write(Json{{"entry", manual}})), "manual", 2);

    const Json draft = test::save_draft(desk, course.id, by_check);
    // With no wrong answer there is nothing to follow up, so the one round that `take_check` sits
    // is enough.
    EXPECT_EQ(take_check(draft, right)["can_follow_up"], false);
    expect_path(test::accept_draft(desk, draft), "diagnostic", 3);
  }
}

// `first_shown` is right only where the choice with id "1" happens to be displayed first. Landing
// on the first entry point shows that the display order gives no credit to someone who never reads
// the questions.
TEST_F(Enrolment, AlwaysPickingTheFirstChoicePlacesAtTheVeryBeginning) {
  for (const auto& course : catalog::built_in()) {
    const Json draft = test::save_draft(desk, course.id, by_check);
    take_check(draft, first_shown);
    EXPECT_EQ(test::accept_draft(desk, draft)["recommendation"]["entry_point"],
              course.entry_points.front().id);
  }
}

TEST_F(Enrolment, ACheckWithFollowUpsSurvivesACrash) {
  const Json draft = test::save_draft(desk, "linux-bash", by_check);
  const Json owner = {{"draftId", draft["id"]}};
  EXPECT_EQ(desk.call("get_placement_check", owner), nullptr);
  const Json fresh = start_check(draft);
  // The whole serialized view is searched, so the word may not appear in a key or in any text of
  // an unanswered round.
  EXPECT_THAT(json::write(fresh), Not(HasSubstr("explanation")));

  // Exactly two questions are missed, which leaves the check open to a follow-up round of one
  // question.
  const Json graded = sit("placement", owner, fresh, [](const Json& question) {
    const bool missed =
        question["id"] == "linux-bash-entry-2" || question["id"] == "linux-bash-entry-7";
    return (missed ? wrong : right)(question);
  });
  EXPECT_EQ(graded["can_follow_up"], true);
  const Json after_entry = with(owner, {{"roundId", graded["round_id"]}});
  const Json follow_up = desk.call("continue_placement_check", after_entry);
  ASSERT_EQ(follow_up["questions"].size(), 1);

  // Killed, not quit, so the follow-up round must already be stored when its reply arrives.
  desk.kill();
  desk.restart();
  EXPECT_EQ(desk.call("get_placement_check", owner), follow_up);
  // Repeating the request with the earlier round's id returns the follow-up already made, not a
  // second one.
  EXPECT_EQ(desk.call("continue_placement_check", after_entry), follow_up);
  EXPECT_EQ(sit("placement", owner, follow_up, right)["completed"], true);

  const Json at_revision = with(owner, {{"expectedRevision", draft["revision"]}});
  // The recommendation is read before a restart and compared after it with the accepted path, so
  // what the learner was shown is what they get.
  const Json plan = desk.call("get_path_recommendation", at_revision);
  EXPECT_EQ(plan["entry_point"], "production");
  desk.restart();
  EXPECT_EQ(test::accept_draft(desk, draft)["recommendation"], plan);
}

TEST_F(Enrolment, AChallengeRevisesThePathExactlyOnce) {
  test::enrol(desk, "linux-bash");
  EXPECT_EQ(desk.call("get_unit_challenge", shell), nullptr);
  const Json open = start_challenge("foundations");
  // An open challenge is handed back unchanged even when a restart is asked for.
  EXPECT_EQ(start_challenge("foundations", /*restart=*/true), open);
  EXPECT_EQ(desk.rejection("start_unit_challenge",
                           with(shell, {{"unit", "mechanisms"}, {"restart", true}})),
            "Finish the open Foundations challenge before starting another unit.");
  // Revision 1 is the path's current one, so this refusal is about the unsubmitted round and not
  // about a stale path.
  EXPECT_EQ(desk.rejection("apply_unit_challenge", application(open, 1)),
            "Submit the challenge before checking out of its topics.");

  const Json graded = sit("unit_challenge", shell, open, [](const Json& question) {
    return (question["id"] == "linux-bash-entry-2" ? wrong : right)(question);
  });
  EXPECT_EQ(graded["needs_practice"][0]["id"], "lb-quoting");
  // Once graded but not yet applied, the challenge is still what a plain start returns.
  EXPECT_EQ(start_challenge("foundations"), graded);

  const Json path = desk.call("apply_unit_challenge", application(open, 1));
  EXPECT_EQ(path["revision"], 2);
  EXPECT_EQ(path["recommendation"]["checked"].size(), 2);
  // The same request again names revision 1 although the path is now at 2. It gets the stored
  // result back, not a refusal, so a caller that lost the first reply can repeat it.
  EXPECT_EQ(desk.call("apply_unit_challenge", application(open, 1)), path);

  // Even when its topics are back on the route, the challenge is spent.
  const Json include = {{"kind", "include"}, {"topics", {"lb-navigation", "lb-streams"}}};
  // Including the topics takes the path from revision 2 to 3, the number that the next application
  // has to name.
  const Json restored = desk.call(
      "revise_class_path",
      {{"input", {{"course_id", "linux-bash"}, {"expected_revision", 2}, {"change", include}}}});
  EXPECT_EQ(desk.call("apply_unit_challenge", application(open, 3)), restored);
  EXPECT_EQ(desk.call("get_unit_challenge", shell)["applied_revision"], 2);

  // The earlier challenge has been applied, so this start opens a new one. Failing it changes
  // nothing, and `open` stops being the latest.
  const Json failed = sit("unit_challenge", shell, start_challenge("foundations"), wrong);
  EXPECT_EQ(desk.rejection("apply_unit_challenge", application(failed, 3)),
            "No sample was demonstrated; the unit stays on your route.");
  EXPECT_EQ(desk.rejection("apply_unit_challenge", application(open, 3)),
            "That challenge is no longer the latest for this class.");
}

TEST_F(Enrolment, StaleRevisionsAreRefusedWithNothingStored) {
  // Expects revision 1 every time: the first call is accepted, and any different change sent later
  // is stale.
  const auto bypass = [](std::string_view slug) -> Json {
    const Json change = {{"kind", "bypass"}, {"topics", {slug}}};
    return {{"input", {{"course_id", "linux-bash"}, {"expected_revision", 1}, {"change", change}}}};
  };
  test::enrol(desk, "linux-bash");
  // Graded while the path is at revision 1. The bypass that follows moves the path on, which makes
  // applying this challenge at 1 stale.
  const Json challenge = sit("unit_challenge", shell, start_challenge("foundations"), right);
  const Json revised = desk.call("revise_class_path", bypass("lb-help"));

  const Json old_draft = test::save_draft(desk, "german");
  // The second save moves the German draft past revision 1, the one that `old_revision` and
  // `acceptance(draft)` still name.
  const Json draft = test::save_draft(desk, "german", by_check);
  const Json old_revision = {{"draftId", draft["id"]}, {"expectedRevision", 1}};
  const Json check = start_check(draft);
  // Revision 0 is right for the untouched round, so the save below succeeds once and leaves these
  // same arguments stale for the cases.
  const Json old_answers = {{"draftId", draft["id"]},
                            {"roundId", check["round_id"]},
                            {"expectedRevision", 0},
                            {"questionId", check["questions"][0]["id"]},
                            {"response", {{"answer", ""}, {"status", "skipped"}}}};
  desk.call("save_placement_response", old_answers);
  const Json pending = test::save_draft(desk, "italian");

  const auto acceptance = [](const Json& of) -> Json {
    return {
        {"input", {{"draft_id", of["id"]}, {"expected_revision", 1}, {"recommendation_id", ""}}}};
  };
  const std::string_view setup_changed = "setup changed; save and reload the current draft";
  const std::string_view path_changed =
      "The path changed. Review the current revision before revising it.";
  // Each case is refused for its own reason. `pending` is still at revision 1, so it gets past the
  // setup check and fails on the recommendation; the second question makes its save differ from
  // the one already stored; and the last round id belongs to a unit challenge, not to this check.
  const std::tuple<std::string_view, Json, std::string_view> cases[] = {
      {"save_enrollment_draft",
       {{"input",
         {{"id", draft["id"]},
          {"expected_revision", 1},
          {"course", draft["course"]},
          {"configuration", old_draft["configuration"]}}}},
       "enrollment draft changed; reload it before saving"},
      {"start_placement_check", with(old_revision, {{"restart", true}}), setup_changed},
      {"get_path_recommendation", old_revision, setup_changed},
      {"accept_class_path", acceptance(draft), setup_changed},
      {"accept_class_path", acceptance(pending),
       "The recommendation changed. Review the current path before accepting it."},
      {"save_placement_response", with(old_answers, {{"questionId", check["questions"][1]["id"]}}),
       "assessment answers changed; reload the saved round before editing"},
      {"submit_placement_round", old_answers, "answers changed; submit the saved revision"},
      {"finish_placement_check", with(old_answers, {{"roundId", challenge["round_id"]}}),
       "the diagnostic round changed; reopen the saved check"},
      {"revise_class_path", bypass("lb-search"), path_changed},
      {"apply_unit_challenge", application(challenge, 1), path_changed}};

  // This rises whenever another connection commits anything.
  Connection db{desk.database_file()};
  // SQLite's value is comparable only on one connection and ignores that connection's own commits,
  // so both readings come from `db`, which writes nothing.
  const auto commits = [&] { return db.one<std::int64_t>("PRAGMA data_version"); };
  const auto before = commits();
  for (const auto& [command, args, text] : cases) EXPECT_EQ(desk.rejection(command, args), text);
  // An exact repeat of the accepted bypass returns the stored path, and the comparison after it
  // shows that this wrote nothing either.
  EXPECT_EQ(desk.call("revise_class_path", bypass("lb-help")), revised);
  EXPECT_EQ(commits(), before);
}

TEST_F(Enrolment, TheDesksTutorIsOfferedUntilTheClassHasItsOwn) {
  const auto offered = [&] {
    return desk.call("get_enrollment_options", shell)["default_configuration"];
  };
  // The settings are written while the desk is down, so the restarted desk can only have learned
  // them from the database.
  desk.quit();
  Connection db{desk.database_file()};
  db::set_config(db, "agent", "codex");
  db::set_config(db, "model", "small");
  desk.restart();
  EXPECT_EQ(offered()["tutor"],
            json::parse(R"({"provider": "codex", "model": "small", "custom_agent_bin": null})"));

  // From here on the class's own configuration is offered in full, in place of the desk's
  // defaults.
  const Json path = test::enrol(desk, "linux-bash", R"({"tutor": {"model": "large"}})");
  EXPECT_EQ(offered(), path["configuration"]);
}

}  // namespace
}  // namespace reva::commands
