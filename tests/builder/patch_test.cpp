/*
 * Checks how a partial change, read from JSON, is applied to a normalised course draft. A patch
 * can set header fields, add or replace topics, remove topics and reorder them, and apply_patch
 * returns the changed course for comparison with the fixture's draft. Most expectations are lists
 * of slugs, because where a topic lands matters as much as what it holds.
 */
#include "builder/patch.hpp"

#include <gmock/gmock.h>

#include "base/json.hpp"
#include "custom/normalize.hpp"
#include "support/own_class.hpp"

namespace reva::class_builder {
namespace {

using namespace testing;
using domain::custom::CourseDraft;
using domain::custom::DraftTopic;

std::vector<std::string> slugs(const CourseDraft& draft) {
  std::vector<std::string> out;
  for (const auto& topic : draft.topics) out.push_back(topic.slug);
  return out;
}

DraftPatch patch(std::string_view text) { return json::read<DraftPatch>(text); }

class Patching : public Test {
 protected:
  // ownership, borrowing (foundations), lifetimes (mechanisms), traits (production), async-io
  // (synthesis), macros (elective).
  CourseDraft draft = domain::custom::normalize(test::valid_draft());
};

TEST_F(Patching, AnEmptyOrBlankPatchChangesNothing) {
  EXPECT_EQ(apply_patch(draft, patch("{}")), draft);
  // Blank text, an empty host list, an unknown entry point and a blank label all count as no
  // change, so a careless patch cannot wipe a header.
  const auto kept =
      apply_patch(draft, patch(R"({"header": {"title": "   ", "source_hosts": [], "entry_points":
                       [{"id": "nowhere", "label": "X"}, {"id": "production", "label": " "}]}})"));
  EXPECT_EQ(kept, draft);
  const auto changed =
      apply_patch(draft, patch(R"({"header": {"summary": "  A new summary of six words.  "}})"));
  EXPECT_EQ(changed.summary, "A new summary of six words.");
}

TEST_F(Patching, NewTopicsLandAfterWhatTheyBuildOnElseTheirStageElseLast) {
  // The prerequisite wins over the stage: the first topic follows ownership although it says
  // synthesis, and its slug comes from its title. generics goes after lifetimes, the last of its
  // stage, and an unknown stage sends unsafe to the end.
  const auto placed = apply_patch(draft, patch(R"({"topics": [
      {"title": "Closures and scope", "prereqs": ["Ownership"], "curriculum": {"phase": "synthesis"}},
      {"slug": "generics", "curriculum": {"phase": "mechanisms"}},
      {"slug": "unsafe", "curriculum": {"phase": "nowhere"}}]})"));
  EXPECT_THAT(slugs(placed),
              ElementsAre("ownership", "closures-and-scope", "borrowing", "lifetimes", "generics",
                          "traits", "async-io", "macros", "unsafe"));
}

TEST_F(Patching, AReplacedTopicStaysWhereItStandsAndARemovedOneLeavesEveryPrerequisite) {
  // The replacement itself still asks for borrowing, so the removal has to reach incoming topics
  // as well as those already in the draft.
  const auto changed = apply_patch(draft, patch(R"({"remove": ["Borrowing"], "topics": [
      {"slug": "lifetimes", "title": "Lifetimes anew", "prereqs": ["borrowing", "ownership"],
       "curriculum": {"phase": "mechanisms"}}]})"));
  EXPECT_THAT(slugs(changed),
              ElementsAre("ownership", "lifetimes", "traits", "async-io", "macros"));
  EXPECT_EQ(changed.topics[1].title, "Lifetimes anew");
  EXPECT_THAT(changed.topics[1].prereqs, ElementsAre("ownership"));
}

TEST_F(Patching, AnOrderNamesTheFirstTopicsAndTheRestKeepTheirs) {
  // The unknown slug and the second traits are skipped, so nothing is lost or doubled.
  const auto ordered =
      apply_patch(draft, patch(R"({"order": ["traits", "nobody", "ownership", "traits"]})"));
  EXPECT_THAT(slugs(ordered),
              ElementsAre("traits", "ownership", "borrowing", "lifetimes", "async-io", "macros"));
}

}  // namespace
}  // namespace reva::class_builder
