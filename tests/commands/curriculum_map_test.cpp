/*
 * Checks that the curriculum map and the program overview in the app state agree as mastery, the
 * accepted path and the open lesson change. Mastery is written straight to the database, while
 * enrolment and path changes go through the desk's commands. The helpers ask the desk afresh at
 * each call, so a value kept in a variable shows the state before a later change.
 */
#include <fmt/core.h>

#include "commands/classroom_desk.hpp"
#include "support/tutor.hpp"

namespace reva::test {
namespace {

class CurriculumMap : public ClassroomDesk {
 protected:
  Json map() { return call("get_curriculum_map", R"({"focus": "javascript"})"); }
  // Gives a null Json when the map has no topic with this slug.
  Json topic(const Json& slug) { return item_with(map()["concepts"], "slug", slug); }
  Json route() { return program("javascript")["route"]; }

  /// `topics` is a condition on the course's concepts.
  void set_mastery(std::string_view state, std::string_view topics) {
    // The condition is pasted into the SQL after an AND, so one with an OR in it needs its own
    // parentheses. OR REPLACE lets a later call change a topic that already has a state, and the
    // review date is the fixture's today, which makes the topic due at once.
    db.run(fmt::format(R"sql(
        INSERT OR REPLACE INTO mastery (concept_id, state, next_review_date)
        SELECT id, ?1, ?2 FROM concepts WHERE focus = 'javascript' AND {})sql",
                       topics),
           state, wednesday);
  }
  static std::string named(const Json& slug) {
    return fmt::format("slug = '{}'", slug.get<std::string>());
  }
};

TEST_F(CurriculumMap, OnlyEngineeringCoursesHaveOne) {
  // An existing class without a map is refused in the same words as an unknown one.
  EXPECT_EQ(rejection("get_curriculum_map", R"({"focus": "german"})"), "invalid focus: german");
  EXPECT_EQ(rejection("get_curriculum_map", R"({"focus": "cobol"})"), "invalid focus: cobol");
  EXPECT_THAT(program("german"), Has(R"({"route": null, "review_due": 0, "completed": false})"));
  EXPECT_THAT(program("german")["progress_label"].get<std::string>(),
              testing::MatchesRegex("0 / [0-9]+ evidence steps in A1"));
}

TEST_F(CurriculumMap, ThePhaseAndTheProgressFollowMastery) {
  EXPECT_THAT(map(), Has(R"({"current_phase": "foundations", "path": null,
      "completed_sessions": 0, "challenges_available": true})"));
  set_mastery("mastered", "json_extract(brief_json, '$.phase') = 'foundations'");
  EXPECT_EQ(map()["current_phase"], "mechanisms");

  // Kept for its size and its first slug, which the mastery changes below leave alone.
  const Json topics = map()["concepts"];
  set_mastery("maintenance", "TRUE");
  EXPECT_EQ(map()["current_phase"], "elective");
  EXPECT_THAT(program("javascript"), Has(R"({"progress": 1, "completed": true})"));
  // Each topic was given today as its review date, so all of them are due.
  EXPECT_EQ(program("javascript")["review_due"], topics.size());

  set_mastery("struggling", named(topics[0]["slug"]));
  EXPECT_EQ(topic(topics[0]["slug"])["path_status"], "taught");
  // A struggling topic still counts as practiced, so progress stays at 1, but the course is no
  // longer completed.
  EXPECT_THAT(program("javascript"), Has(R"({"progress": 1, "completed": false})"));
  EXPECT_EQ(program("javascript")["progress_label"],
            fmt::format("{0} / {0} concepts practiced", topics.size()));
}

TEST_F(CurriculumMap, ABypassedTopicLeavesTheRouteUntilItIsMastered) {
  enrol(*desk, "javascript");
  const Json before = route();
  const Json slug = before["next"]["slug"];
  const auto core = json::int_at(before, "/coverage_total").value();
  EXPECT_EQ(before["required_total"], core);
  EXPECT_EQ(before["next"]["reason"], "Next required topic on your accepted route.");
  EXPECT_THAT(topic(slug), Has(R"({"path_status": "upcoming", "required": true})"));

  // The change names revision 1, the one that enrolment made, and the path moves on to revision 2.
  const Json change = {{"kind", "bypass"}, {"topics", Json::array({slug})}};
  desk->call(
      "revise_class_path",
      {{"input", {{"course_id", "javascript"}, {"expected_revision", 1}, {"change", change}}}});
  EXPECT_THAT(topic(slug), Has(R"({"path_status": "bypassed_by_choice", "required": false})"));
  EXPECT_THAT(map()["path"], Has(R"({"revision": 2, "bypassed": 1})"));
  EXPECT_EQ(route()["required_total"], core - 1);
  EXPECT_NE(route()["next"]["slug"], slug);

  // Mastery outweighs the bypass: the topic counts as required again, so the total returns from
  // core - 1 to core.
  set_mastery("mastered", named(slug));
  EXPECT_EQ(topic(slug)["path_status"], "completed_here");
  EXPECT_THAT(map()["path"], Has(R"({"bypassed": 0, "required_done": 1, "taught": 1})"));
  EXPECT_EQ(route()["required_total"], core);
}

TEST_F(CurriculumMap, ALaterStartLeavesEarlierTopicsUnassessedOrToBeRefreshed) {
  const Json plan = enrol(*desk, "javascript", R"({"entry": {"route": "manual",
      "entry_point": "production", "familiar_competencies": []}})")["recommendation"];
  // Without a refresher the loop below would test only the not_assessed case.
  ASSERT_FALSE(plan["refreshers"].empty());
  const Json topics = map()["concepts"];
  for (const auto& earlier : plan["earlier_topics"]) {
    // item_with gives null for an earlier topic that is not among the refreshers.
    const bool refresher = !item_with(plan["refreshers"], "id", earlier["id"]).is_null();
    const Json shown = item_with(topics, "slug", earlier["id"]);
    EXPECT_EQ(shown["path_status"], refresher ? "needs_refresher" : "not_assessed");
    EXPECT_EQ(shown["required"], false);
  }
  // The overview and the curriculum count what is set aside alike, and not the refreshers in it.
  const auto counts = fmt::format(R"({{"set_aside": {}, "refreshers": {}}})",
                                  plan["earlier_topics"].size() - plan["refreshers"].size(),
                                  plan["refreshers"].size());
  // With five earlier topics, two of them refreshers, both views would have to show 3 set aside
  // and 2 refreshers.
  EXPECT_THAT(program("javascript")["accepted_path"], Has(counts));
  EXPECT_THAT(map()["path"], Has(counts));

  set_mastery("decayed", named(route()["next"]["slug"]));
  // The decayed topic comes on top of the refreshers, hence the one more.
  EXPECT_EQ(route()["needs_review"], plan["refreshers"].size() + 1);
}

TEST_F(CurriculumMap, TheOpenLessonsTopicIsInProgress) {
  const Tutor tutor;
  // SetUp started the desk before this tutor was made, so it is started again with the tutor in
  // place.
  desk->restart();
  attend("javascript", 7);
  const Json lesson = call("start_classroom_session", R"({"subjectId": "javascript"})")["lesson"];
  EXPECT_THAT(topic(lesson["concept_slug"]),
              Has(R"({"path_status": "in_progress", "required": true, "times_picked": 1})"));
}

TEST_F(CurriculumMap, AStaleRouteKeepsItsCountsButNamesNoTopic) {
  enrol(*desk, "javascript");
  // Built from the real route with two members changed, so a shift in any other count fails the
  // comparison.
  Json expected = route();
  expected["stale"] = true;
  expected["next"] = nullptr;

  // As if an earlier edition of the course had been accepted.
  for (const auto& trigger : db.all<std::string>("SELECT name FROM sqlite_schema WHERE type = "
                                                 "'trigger' AND tbl_name = 'path_revisions'")) {
    // The table's triggers go first, so that none of them acts on the rewrite below.
    db.run_script("DROP TRIGGER " + trigger);
  }
  // Both right-hand sides read the row as it was before the update, so replace still finds the old
  // fingerprint inside the plan. With foreign keys off on this connection, the new value need not
  // exist in another table.
  db.run_script(R"sql(
      PRAGMA foreign_keys = OFF;
      UPDATE path_revisions SET course_snapshot_fingerprint = hex(zeroblob(32)),
        plan_json = replace(plan_json, course_snapshot_fingerprint, hex(zeroblob(32))))sql");
  EXPECT_EQ(route(), expected);
}

}  // namespace
}  // namespace reva::test
