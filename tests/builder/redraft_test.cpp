/*
 * Checks a three-way merge of a course: what the tutor read, what the tutor drafted from it, and
 * what is stored by the time the draft is done. drafted_over takes them in that order and tells
 * the two sides' changes apart by comparing both with the first. Topics are matched by slug, and
 * where both sides changed the same thing the learner's version stands.
 */
#include "builder/redraft.hpp"

#include <algorithm>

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
  // Built from read, so it has to be declared after it. It edits ownership and removes borrowing,
  // which leaves lifetimes at index 1 and traits at index 2.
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
  // Drops macros, which the tutor's draft still holds. borrowing is the opposite case: removed by
  // the tutor but edited here, it comes back at the end.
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

TEST_F(Redrafting, TheLearnersReorderStandsAndTheTutorsNewTopicFollowsItsNeighbour) {
  auto stored = read;
  // Moves traits from the fourth place to the front and shifts the three before it down by one.
  std::rotate(stored.topics.begin(), stored.topics.begin() + 3, stored.topics.begin() + 4);
  auto testing = drafted.topics.at(2);
  testing.slug = "testing";
  // Index 3 is just behind traits in the tutor's draft, so the new topic has to follow traits to
  // the front. borrowing, untouched by the learner, stays removed.
  drafted.topics.insert(drafted.topics.begin() + 3, testing);

  EXPECT_THAT(slugs(drafted_over(read, drafted, stored)),
              ElementsAre("traits", "testing", "ownership", "lifetimes", "async-io", "macros"));
}

TEST_F(Redrafting, ATopicTheLearnerRenamedKeepsItsPlace) {
  auto stored = read;
  // A new slug reads as lifetimes removed and another topic added. The tutor's lifetimes must not
  // return beside it, and the renamed topic stays between ownership and traits.
  stored.topics.at(2).slug = "lifetime-rules";

  EXPECT_THAT(slugs(drafted_over(read, drafted, stored)),
              ElementsAre("ownership", "lifetime-rules", "traits", "async-io", "macros"));
}

}  // namespace
}  // namespace reva::class_builder
