#include "builder/kept_edits.hpp"

#include <gmock/gmock.h>

#include "custom/normalize.hpp"
#include "support/own_class.hpp"

namespace reva::class_builder {
namespace {

using namespace testing;
using domain::custom::CourseDraft;

class KeptEdits : public Test {
 protected:
  // ownership, borrowing, lifetimes, traits, async-io, macros.
  CourseDraft read = domain::custom::normalize(test::valid_draft());

  /// Replaces `at` with a retitled copy, retitles the class, drops macros and sets an order.
  DraftPatch patch(std::size_t at) const {
    DraftPatch patch{.header = {.label = "Rust, by the tutor", .title = "Rust, the tutor's way"},
                     .remove = {"macros"},
                     .order = {"borrowing", "ownership"}};
    patch.topics.push_back(read.topics.at(at));
    patch.topics.back().title = "Retitled by the tutor";
    return patch;
  }
};

TEST_F(KeptEdits, WithNoEditMeanwhileThePatchStandsWhole) {
  const auto [left, kept] = without_edits(read, patch(3), read);
  EXPECT_EQ(left.topics.size(), 1);
  EXPECT_THAT(left.remove, ElementsAre("macros"));
  EXPECT_THAT(left.order, SizeIs(2));
  EXPECT_EQ(left.header.label, "Rust, by the tutor");
  EXPECT_THAT(kept, IsEmpty());
}

TEST_F(KeptEdits, WhatTheLearnerChangedStaysOutOfThePatchAndIsNamed) {
  auto stored = read;
  stored.label = "Rust, my way";
  stored.title = "Rust, the tutor's way";  // the very change the tutor makes: nothing to name
  stored.topics.at(3).title = "My traits: the store I build myself";
  stored.topics.at(5).title = "Macros I keep";
  std::swap(stored.topics.at(0), stored.topics.at(1));

  const auto [left, kept] = without_edits(read, patch(3), stored);
  EXPECT_FALSE(left.header.label);
  EXPECT_FALSE(left.header.title);
  EXPECT_THAT(left.topics, IsEmpty());
  EXPECT_THAT(left.remove, IsEmpty());
  EXPECT_THAT(left.order, IsEmpty());
  EXPECT_THAT(kept, ElementsAre("the class's name", "topic \"My traits: the store I build myself\"",
                                "topic \"Macros I keep\"", "the order of the topics"));
}

TEST_F(KeptEdits, ATopicTheLearnerRenamedAwayIsNamedAsItWasRead) {
  // Retitling a topic in the editor gives it a new slug; the tutor's replacement of the old one
  // must not bring it back beside the learner's.
  auto stored = read;
  stored.topics.at(3).slug = "my-traits";
  const auto [left, kept] = without_edits(read, patch(3), stored);
  EXPECT_THAT(left.topics, IsEmpty());
  EXPECT_THAT(kept, Contains(StartsWith("topic \"")));
  // An edit elsewhere leaves the tutor's change to this topic alone.
  const auto [other, none] = without_edits(read, patch(2), stored);
  EXPECT_THAT(other.topics, SizeIs(1));
  EXPECT_THAT(none, IsEmpty());
}

}  // namespace
}  // namespace reva::class_builder
