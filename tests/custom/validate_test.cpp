/*
 * Checks the rules that a course draft has to meet. validate returns a list of issues, each with a
 * place such as "summary" or "topics/ownership" and a message, and it reports everything it finds
 * instead of stopping at the first. Most tests start from a fixture without issues and spoil a few
 * fields, so that the messages at one place can be compared exactly. Two of the later tests look
 * at circles among prerequisites, including a very long one.
 */
#include "custom/validate.hpp"

#include <gtest/gtest.h>

#include "custom/normalize.hpp"
#include "support/own_class.hpp"

namespace reva::domain::custom {
namespace {

// Keeps the order in which validate reports, so comparisons with a list check the sequence as well
// as the texts. The place must match in full: "topics" does not gather the issues at
// "topics/ownership".
std::vector<std::string> messages_at(const CourseDraft& draft, std::string_view at) {
  std::vector<std::string> found;
  for (const auto& issue : validate(draft)) {
    if (issue.at == at) found.push_back(issue.message);
  }
  return found;
}

TEST(Validate, PassesTheFixtureAndNamesEverythingInAnEmptyDraft) {
  EXPECT_EQ(validate(test::valid_draft()), std::vector<DraftIssue>{});

  std::vector<std::string> places;
  for (const auto& issue : validate(CourseDraft{})) places.push_back(issue.at);
  // The five entries at "topics" concern the list as a whole, since there is no topic to name.
  EXPECT_EQ(places,
            (std::vector<std::string>{"id", "label", "short_code", "summary", "outcome", "context",
                                      "environment", "source_hosts", "entry_points", "topics",
                                      "topics", "topics", "topics", "topics"}));
  // Normalizing an empty draft settles exactly one of these 14 issues and leaves 13.
  EXPECT_EQ(validate(normalize({})).size(), places.size() - 1);
}

TEST(Validate, CountsWordsAndCharactersAtTheLimits) {
  auto draft = test::valid_draft();
  // The draft is captured by reference, so each call judges its current content, also after it has
  // been reset to the fixture.
  const auto ok = [&] { return validate(draft).empty(); };
  draft.summary = "one two three four five six";
  EXPECT_TRUE(ok());
  draft.summary = "one two three four five";
  EXPECT_FALSE(ok());
  draft = test::valid_draft();
  // The limit of four characters applies to the trimmed code: the six characters here count as
  // four.
  draft.short_code = " ABCD ";
  EXPECT_TRUE(ok());
  draft.short_code = "ABCDE";
  EXPECT_FALSE(ok());
  draft = test::valid_draft();
  // After the prefix, lower-case letters, digits and hyphens pass, and so does nothing at all.
  // Capitals, underscores and another prefix do not.
  for (const auto* id : {"custom-", "custom-a-1"}) {
    draft.id = id;
    EXPECT_TRUE(ok()) << id;
  }
  for (const auto* id : {"custom-A", "custom-a_b", "rust-course"}) {
    draft.id = id;
    EXPECT_FALSE(ok()) << id;
  }
}

TEST(Validate, ChecksHostsAndQuotesTheBadOnes) {
  auto draft = test::valid_draft();
  // The comparison is with the full list of messages, so the entries with a port and with a tab
  // are expected to raise none. The last host shows that quotes and backslashes are escaped when a
  // name is quoted.
  draft.source_hosts = {"doc.rust-lang.org", "a.org/x",  "a b.org", "nodot", " ",
                        "a.org:80",          "a\tb.org", "q\"\\"};
  EXPECT_EQ(
      messages_at(draft, "source_hosts"),
      (std::vector<std::string>{R"("a.org/x" is not a hostname)", R"("a b.org" is not a hostname)",
                                R"("nodot" is not a hostname)", R"(" " is not a hostname)",
                                R"("q\"\\" is not a hostname)"}));
}

TEST(Validate, ChecksSourcesAgainstTheCourseHosts) {
  auto draft = test::valid_draft();
  // A subdomain of a course host is accepted, but a name that merely ends in the same letters is
  // not, because a dot has to come before the host. The third has the right host and the wrong
  // scheme. With one of three accepted, the minimum of two is missed as well.
  draft.topics[0].curriculum.primary_sources = {"https://api.doc.rust-lang.org/x",
                                                "https://evildoc.rust-lang.org/x",
                                                "ftp://doc.rust-lang.org/x"};
  EXPECT_EQ(messages_at(draft, "topics/ownership"),
            (std::vector<std::string>{
                "at least two absolute primary-source URLs are required",
                "source https://evildoc.rust-lang.org/x is not on one of the course's hosts",
                "source ftp://doc.rust-lang.org/x is not on one of the course's hosts"}));
  // This topic was not touched; its sources fail now because there is no host left to match.
  draft.source_hosts.clear();
  EXPECT_EQ(messages_at(draft, "topics/borrowing").size(), 2u);
}

TEST(Validate, ChecksStagesAndTopicCounts) {
  auto draft = test::valid_draft();
  draft.entry_points[1].label = " ";
  EXPECT_EQ(messages_at(draft, "entry_points"),
            std::vector<std::string>{"every stage needs a label"});
  // Two messages are expected, although every label is blank and the order is reversed: blank
  // labels are reported once for the whole list.
  std::ranges::reverse(draft.entry_points);
  for (auto& stage : draft.entry_points) stage.label.clear();
  EXPECT_EQ(messages_at(draft, "entry_points").size(), 2u);

  draft = test::valid_draft();
  draft.topics.resize(5);
  EXPECT_EQ(messages_at(draft, "topics"),
            std::vector<std::string>{"a course needs at least 6 topics"});
  draft = test::valid_draft();
  while (draft.topics.size() < 61) {
    // Copies of the last topic get their own slug and title, so they do not count as duplicates.
    // Growth stops at 61, one above the limit, and removing one topic shows that 60 is still
    // allowed.
    auto extra = draft.topics.back();
    extra.slug = "extra-" + std::to_string(draft.topics.size());
    extra.title = "Extra " + std::to_string(draft.topics.size());
    draft.topics.push_back(extra);
  }
  EXPECT_EQ(messages_at(draft, "topics"),
            std::vector<std::string>{"a course holds at most 60 topics"});
  draft.topics.pop_back();
  EXPECT_TRUE(messages_at(draft, "topics").empty());
}

TEST(Validate, ChecksEachTopic) {
  auto draft = test::valid_draft();
  // Slugs are about to change, and prerequisites that name the old ones would add messages of
  // their own.
  for (auto& topic : draft.topics) topic.prereqs.clear();
  // Both topics now share one place, yet the clash is reported once.
  draft.topics[1].slug = "ownership";
  // Titles are compared without regard to case or surrounding spaces.
  draft.topics[2].title = " WORKING WITH ownership ";
  draft.topics[3].category = " ";
  draft.topics[3].curriculum.evidence = "too short";
  draft.topics[4].curriculum.related_concepts = {"linux-pipes"};
  EXPECT_EQ(messages_at(draft, "topics/ownership"),
            (std::vector<std::string>{"two topics share this slug"}));
  EXPECT_EQ(messages_at(draft, "topics/lifetimes"),
            (std::vector<std::string>{"two topics share this title"}));
  EXPECT_EQ(
      messages_at(draft, "topics/traits"),
      (std::vector<std::string>{"give the topic a category", "observable evidence is too vague"}));
  EXPECT_EQ(
      messages_at(draft, "topics/async-io"),
      (std::vector<std::string>{"related concepts belong to bundled tracks; leave them empty"}));
}

TEST(Validate, ChecksPrerequisitesAndStageOrder) {
  auto draft = test::valid_draft();
  // Messages about single prerequisites follow the order of this list, and the one about the
  // circle comes last.
  draft.topics[2].prereqs = {"nobody", "traits", "macros", "lifetimes"};
  // An elective may need anything; a foundation may not need an elective.
  draft.topics[5].prereqs = {"async-io"};
  draft.topics[0].prereqs = {"macros"};
  EXPECT_EQ(messages_at(draft, "topics/lifetimes"),
            (std::vector<std::string>{
                "prerequisite nobody is not a topic", "prerequisite traits sits in a later stage",
                "prerequisite macros sits in a later stage", "a topic cannot require itself",
                "prerequisites go round in a circle"}));
  EXPECT_EQ(messages_at(draft, "topics/ownership"),
            (std::vector<std::string>{"prerequisite macros sits in a later stage",
                                      "prerequisites go round in a circle"}));
  // Needing async-io from an elective raises no complaint about stages. The circle closes through
  // the prerequisites that the fixture gives the topics in between.
  EXPECT_EQ(messages_at(draft, "topics/macros"),
            std::vector<std::string>{"prerequisites go round in a circle"});
}

TEST(Validate, ReportsEveryTopicThatReachesACircleInOrder) {
  auto draft = test::valid_draft();
  for (auto& topic : draft.topics) topic.curriculum.phase = "elective";
  // Ownership lies outside the circle of borrowing and lifetimes but leads into it, so it is
  // reported too. An unknown prerequisite, or a chain that ends, does not count as a circle.
  draft.topics[0].prereqs = {"borrowing"};  // A needs B
  draft.topics[1].prereqs = {"lifetimes"};  // B needs C
  draft.topics[2].prereqs = {"borrowing"};  // C needs B
  draft.topics[3].prereqs = {"nobody"};
  draft.topics[4].prereqs = {};
  draft.topics[5].prereqs = {"async-io"};
  std::vector<std::string> circled;
  for (const auto& issue : validate(draft)) {
    if (issue.message == "prerequisites go round in a circle") circled.push_back(issue.at);
  }
  EXPECT_EQ(circled,
            (std::vector<std::string>{"topics/ownership", "topics/borrowing", "topics/lifetimes"}));
}

TEST(Validate, WalksLongChainsWithoutRecursion) {
  CourseDraft draft = test::valid_draft();
  draft.topics.clear();
  // A walk that called itself for each prerequisite would go 50,000 calls deep here and could
  // exhaust the stack.
  constexpr int length = 50'000;
  for (int index = 0; index < length; ++index) {
    draft.topics.push_back(
        {.slug = "t" + std::to_string(index), .prereqs = {"t" + std::to_string(index + 1)}});
  }
  // The last topic would otherwise need t50000, which does not exist. Pointing it at t0 closes one
  // circle through the entire list.
  draft.topics.back().prereqs = {"t0"};
  std::size_t circled = 0;
  for (const auto& issue : validate(draft)) {
    circled += issue.message == "prerequisites go round in a circle";
  }
  EXPECT_EQ(circled, static_cast<std::size_t>(length));
}

TEST(Validate, AsksForACoreTopicInEveryStage) {
  auto draft = test::valid_draft();
  // Each change takes the last core topic from a stage: one topic stops being core, the other
  // moves to another stage.
  draft.topics[2].curriculum.core = false;
  draft.topics[4].curriculum.phase = "elective";
  EXPECT_EQ(messages_at(draft, "topics"),
            (std::vector<std::string>{"the mechanisms stage needs at least one core topic",
                                      "the synthesis stage needs at least one core topic"}));
}

TEST(Validate, NamesMachineProse) {
  auto draft = test::valid_draft();
  draft.summary = "In conclusion, this course certainly! helps you.";
  // Several stock phrases in one field give a single message. Its beginning is fixed, so that is
  // the part compared.
  const auto found = messages_at(draft, "summary");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(found[0].starts_with("reads like a machine wrote it: ")) << found[0];
}

}  // namespace
}  // namespace reva::domain::custom
