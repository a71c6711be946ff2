/*
 * Checks the rules a study topic must meet before it is stored, and what storing a list of topics
 * does to the rows already there. Helpers build input that passes; a case then spoils a fresh copy
 * and compares the refusal. The database tests start from 300 built-in topics, so the first new
 * topic gets id 301 and a refused list leaves the count at 300.
 */
#include "storage/seed.hpp"

#include <gmock/gmock.h>

#include "base/lists.hpp"
#include "base/scope_exit.hpp"
#include "catalog/catalog.hpp"
#include "storage/concepts.hpp"
#include "support/database.hpp"
#include "support/sandbox.hpp"

namespace reva::db {
namespace {

using test::error_of;

/// A brief that meets every minimum exactly.
CurriculumBrief thinnest_brief() {
  // The no-break space parts two words, so this outcome has eight; seven are refused below.
  // Evidence and artifact pass at six words and fail at five.
  return {.phase = "elective",
          .learner_outcome = "a b c d e f g\u00a0h",
          .mechanisms = {"a", "b"},
          .production_scenario = "a b c d e f g h",
          .misconceptions = {"a"},
          .evidence = "a b c d e f",
          .artifact = "a b c d e f",
          .primary_sources = {"http://a", "https://b"}};
}

SeedConcept entry(std::string slug, std::string focus = "typescript") {
  return {.slug = std::move(slug),
          .title = "A title",
          .category = "types",
          .focus = std::move(focus),
          .curriculum = thinnest_brief()};
}

// The second case spoils both the outcome and the artifact and expects only the outcome's message,
// so the order of the checks matters. A blank third mechanism, or a third source with an
// upper-case scheme, is refused although two good ones remain: it is not enough that the minimum
// is met.
TEST(Brief, IsRefusedForTheFirstRuleItBreaks) {
  using Change = void (*)(CurriculumBrief&);
  const std::pair<Change, std::string_view> cases[] = {
      {[](auto& b) { b.phase = "Elective"; },
       "phase must be foundations, mechanisms, production, synthesis, or elective"},
      {[](auto& b) { b.learner_outcome = "a b c d e f g", b.artifact = ""; },
       "learner outcome is too vague"},
      {[](auto& b) { b.mechanisms = {"a"}; }, "at least two named mechanisms are required"},
      {[](auto& b) { b.mechanisms.push_back(" "); }, "at least two named mechanisms are required"},
      {[](auto& b) { b.production_scenario = "a b c d e f g"; },
       "production scenario is too vague"},
      {[](auto& b) { b.misconceptions.clear(); }, "at least one misconception is required"},
      {[](auto& b) { b.evidence = "a b c d e"; }, "observable evidence is too vague"},
      {[](auto& b) { b.artifact = "a b c d e"; }, "cumulative artifact is too vague"},
      {[](auto& b) { b.primary_sources.pop_back(); },
       "at least two absolute primary-source URLs are required"},
      {[](auto& b) { b.primary_sources.push_back("HTTPS://c"); },
       "at least two absolute primary-source URLs are required"},
  };
  EXPECT_EQ(thinnest_brief().validate(), std::nullopt);
  for (const auto& [change, fault] : cases) {
    auto brief = thinnest_brief();
    change(brief);
    EXPECT_EQ(brief.validate(), fault);
  }
}

class Seed : public test::WithDatabase {
 protected:
  // Goes through JSON, the form the built-in list has too. The result counts the topics added; one
  // that was only updated is not in it.
  std::size_t seed(const std::vector<SeedConcept>& entries) {
    return seed_concepts(db, json::write(entries));
  }
};

TEST_F(Seed, TheBuiltInListIsNumberedInOrderAndWrittenOnlyOnce) {
  EXPECT_EQ(db.all<std::string>("SELECT slug FROM concepts ORDER BY id"),
            lists::map(json::read<std::vector<SeedConcept>>(built_in_seed()), &SeedConcept::slug));
  EXPECT_EQ(test::concept_id(db, "bs-capstone"), 300);
  EXPECT_EQ(seed_concepts(db, built_in_seed()), 0u);
  // SQLite counts here the rows this connection has inserted, updated or deleted since it was
  // opened, so zero rules out even a rewrite with equal values.
  EXPECT_EQ(db.one<int>("SELECT total_changes()"), 0);
}

TEST_F(Seed, AChangedEntryKeepsItsIdAndStatistics) {
  db.run("UPDATE concepts SET times_picked = 4, weight = 2 WHERE id = 1");
  auto moved = entry("cap-theorem");
  moved.prereqs = {"new"};
  // The first entry updates row 1 and the second is added, hence 1 and not 2. A prerequisite may
  // stand later in the list than the topic that needs it.
  EXPECT_EQ(seed({moved, entry("new")}), 1u);

  const auto topic = get_concept(db, 1).value();
  EXPECT_EQ(std::tie(topic.title, topic.focus, topic.times_picked, topic.weight, *topic.brief),
            std::tuple("A title", "typescript", 4, 2.0, thinnest_brief()));
  EXPECT_EQ(db.one<std::string>("SELECT prereqs_json FROM concepts WHERE id = 1"), R"(["new"])");
  EXPECT_EQ(test::concept_id(db, "new"), 301);
  EXPECT_EQ(test::count(db, "concepts WHERE active"), 301);
}

TEST_F(Seed, AFaultyListIsRefusedWhole) {
  using Change = void (*)(SeedConcept & a, SeedConcept & b);
  // A prerequisite must be in the same list and of the same focus, and raising a to tier 1 rules
  // it out for b. When a and b need each other, the first in the list is named.
  const std::pair<Change, std::string_view> cases[] = {
      {[](auto&, auto& b) { b.slug = "a"; }, "a: duplicate or empty slug"},
      {[](auto&, auto& b) { b.slug = ""; }, ": duplicate or empty slug"},
      {[](auto&, auto& b) { b.curriculum.evidence = ""; }, "b: observable evidence is too vague"},
      {[](auto&, auto& b) { b.tier = -1; }, "b: tier must be between zero and three"},
      {[](auto&, auto& b) { b.tier = 4; }, "b: tier must be between zero and three"},
      {[](auto& a, auto& b) { a.tier = 1, b.prereqs = {"a"}; }, "b: invalid prerequisite: a"},
      {[](auto& a, auto& b) { a.focus = "javascript", b.prereqs = {"a"}; },
       "b: invalid prerequisite: a"},
      {[](auto&, auto& b) { b.prereqs = {"ts-structural-typing"}; },
       "b: invalid prerequisite: ts-structural-typing"},
      {[](auto&, auto& b) { b.curriculum.related_concepts = {"a"}; },
       "b: related concept must exist in another track: a"},
      {[](auto& a, auto& b) { a.prereqs = {"b"}, b.prereqs = {"a"}; }, "a: prerequisite cycle"},
      {[](auto&, auto& b) {
         b.prereqs = {"a", "a", "b"};
       },
       "b: prerequisite cycle"},
  };
  for (const auto& [change, text] : cases) {
    std::vector entries{entry("a"), entry("b")};
    change(entries[0], entries[1]);
    EXPECT_EQ(error_of([&] { seed(entries); }),
              fmt::format("invalid curriculum brief for {}", text));
  }
  EXPECT_EQ(error_of([&] { seed({entry("a", "german")}); }), "invalid focus: german");
  EXPECT_EQ(error_of([&] { seed({entry("a", "latin")}); }), "invalid focus: latin");
  EXPECT_THAT(error_of([&] { seed_concepts(db, R"([{"slug":"a"}])"); }),
              testing::StartsWith("json error: "));
  // Where only b was at fault, the sound entry a was not stored either.
  EXPECT_EQ(test::count(db, "concepts"), 300);
}

// The slug custom-a-b-c can be read as b-c of custom-a or as c of custom-a-b, so its beginning
// does not tell which course owns it. The course that stored it first keeps it.
TEST_F(Seed, OneOwnCourseCannotTakeOverTheTopicOfAnother) {
  for (const auto* id : {"custom-a", "custom-a-b"}) catalog::register_custom({.id = id}, {});
  // The courses are registered outside the test's database and would outlast it; this removes them
  // even if the body throws.
  const ScopeExit unregister{[] {
    for (const auto* id : {"custom-a", "custom-a-b"}) catalog::unregister_custom(id);
  }};
  EXPECT_EQ(seed({entry("custom-a-b-c", "custom-a")}), 1u);
  EXPECT_EQ(seed({entry("custom-a-b-c", "custom-a")}), 0u);

  EXPECT_EQ(error_of([&] {
              seed({entry("custom-a-b-x", "custom-a-b"), entry("custom-a-b-c", "custom-a-b")});
            }),
            "invalid curriculum brief for custom-a-b-c: duplicate or empty slug");
  EXPECT_EQ(all_concepts(db, "custom-a").size(), 1u);
  EXPECT_EQ(all_concepts(db, "custom-a-b").size(), 0u);
}

TEST_F(Seed, ACourseListsItsActiveTopicsEvenWithADamagedBrief) {
  db.run_script(R"sql(
    INSERT INTO concepts (id, slug, title, category, focus, active, brief_json) VALUES
      (401, 'a', 'apple', '', 'fruit', 1, 'not json'),
      (402, 'b', 'Banana', '', 'fruit', 1, '{"phase":"elective"}'),
      (403, 'c', 'Cherry', '', 'fruit', 0, '{}'))sql");
  const auto listed = all_concepts(db, "fruit");
  EXPECT_THAT(lists::map(listed, &Concept::title), testing::ElementsAre("Banana", "apple"));
  // Text that is not JSON gives an empty brief and a partial one keeps the field it has; neither
  // makes the whole list fail.
  EXPECT_THAT(lists::map(listed, [](const Concept& topic) { return *topic.brief; }),
              testing::ElementsAre(CurriculumBrief{.phase = "elective"}, CurriculumBrief{}));
  EXPECT_TRUE(get_concept(db, 403));
  EXPECT_FALSE(get_concept(db, 404));
}

}  // namespace
}  // namespace reva::db
