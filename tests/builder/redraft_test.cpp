#include "builder/redraft.hpp"

#include <gmock/gmock.h>

#include "custom/normalize.hpp"
#include "support/own_class.hpp"

namespace reva::class_builder {
namespace {

using namespace testing;
using domain::custom::CourseDraft;

std::vector<std::string> slugs(const CourseDraft& draft) {
  std::vector<std::string> out;
  for (const auto& topic : draft.topics) out.push_back(topic.slug);
  return out;
}

class Redrafting : public Test {
 protected:
  // ownership, borrowing, lifetimes, traits, async-io, macros.
  CourseDraft read = domain::custom::normalize(test::valid_draft());
  CourseDraft drafted = [this] {
    auto draft = read;
    draft.summary = "The tutor's summary of the whole course.";
    draft.topics.at(0).title = "Ownership, by the tutor";
    draft.topics.erase(draft.topics.begin() + 1);
    return draft;
  }();
};

TEST_F(Redrafting, WithNoEditMeanwhileTheTutorsDraftStandsAsItIs) {
  EXPECT_EQ(drafted_over(read, drafted, read), drafted);
}

TEST_F(Redrafting, WhatTheLearnerChangedMeanwhileStaysTheirs) {
  auto stored = read;
  stored.summary = "The learner's summary.";
  stored.topics.at(1).title = "Borrowing, as I see it";
  stored.topics.at(2).title = "Lifetimes, as I see it";
  stored.topics.pop_back();

  const auto result = drafted_over(read, drafted, stored);
  EXPECT_EQ(result.summary, "The learner's summary.");
  // The tutor's edit of one topic is taken; the learner's edits win over both of the tutor's
  // changes, a removal included, and a topic the learner removed stays removed.
  EXPECT_EQ(result.topics.at(0).title, "Ownership, by the tutor");
  EXPECT_THAT(slugs(result),
              ElementsAre("ownership", "lifetimes", "traits", "async-io", "borrowing"));
  EXPECT_EQ(result.topics.at(1).title, "Lifetimes, as I see it");
  EXPECT_EQ(result.topics.at(4).title, "Borrowing, as I see it");
}

TEST_F(Redrafting, TheLearnersOrderAndEditsStayAndTheTutorsChangesToThemAreNamed) {
  auto stored = read;
  std::swap(stored.topics.at(2), stored.topics.at(3));
  stored.summary = "The learner's summary.";
  stored.topics.at(0).title = "Ownership, as I see it";
  auto reordered = drafted;
  std::ranges::reverse(reordered.topics);

  // The tutor kept the order: the learner's order stands, and nothing of it is named.
  const auto kept_order = laid_over(read, drafted, stored);
  EXPECT_THAT(slugs(kept_order.draft),
              ElementsAre("ownership", "traits", "lifetimes", "async-io", "macros"));
  EXPECT_THAT(kept_order.kept, ElementsAre("the summary", "topic \"Ownership, as I see it\""));
  // Both reordered: the learner's order stands, and the tutor's is named as kept out.
  const auto both = laid_over(read, reordered, stored);
  EXPECT_EQ(slugs(both.draft), slugs(kept_order.draft));
  EXPECT_THAT(both.kept, Contains("the order of the topics"));
  // The learner made the tutor's very change: nothing to name.
  auto same = read;
  same.summary = drafted.summary;
  EXPECT_THAT(laid_over(read, drafted, same).kept, IsEmpty());
}

}  // namespace
}  // namespace reva::class_builder
