/*
 * Checks how review findings are compared, merged and stored. The first two tests work on plain
 * values: same_finding decides whether two findings are one, and merge_reviews relies on such
 * matches to hand earlier decisions to a new review. The ReviewStore tests go through the database
 * instead, where save_review has to run before resolve_finding has anything to change. The view
 * that comes back carries both the findings and the checks derived from them.
 */
#include "custom/review.hpp"

#include <gtest/gtest.h>

#include "support/database.hpp"
#include "support/own_class.hpp"

namespace reva::domain::custom {
namespace {

ReviewFinding finding(std::string topic, std::string message, std::string status = "open",
                      std::string note = "") {
  return {.severity = "high",
          .topic = std::move(topic),
          .message = std::move(message),
          .status = std::move(status),
          .note = std::move(note)};
}

TEST(SameFinding, SharesTopicAndHalfTheWords) {
  // The earlier message yields five words of three letters or more, and the later one yields four
  // of those five. That is enough overlap for a match, provided the topics agree.
  const auto earlier = finding("a", "The prerequisite points at a later stage");
  EXPECT_TRUE(same_finding(earlier, finding("a", "prerequisite points to a later stage")));
  EXPECT_FALSE(same_finding(earlier, finding("b", "prerequisite points to a later stage")));
  EXPECT_TRUE(same_finding(finding("a", " Too VAGUE "), finding("a", "too vague")));
  // Two shared words out of five distinct ones fall short of half, so these stay separate
  // findings.
  EXPECT_FALSE(
      same_finding(finding("a", "alpha beta gamma"), finding("a", "alpha beta delta epsilon")));
  // These texts consist of two-letter words, which are not counted. With no words to compare,
  // different texts must not pass as equal.
  EXPECT_FALSE(same_finding(finding("a", "is ok"), finding("a", "it is ok")));
  EXPECT_EQ(finding_words("Don't re-use ÄÖÜ x1 ab"), (std::set<std::string>{"don", "use", "äöü"}));
}

TEST(MergeReviews, KeepsWhatWasSettledAndCarriesTheRest) {
  const std::vector<ReviewFinding> earlier{
      finding("a", "The prerequisite points at a later stage", "fixed", "moved it"),
      finding("b", "summary is thin", "dismissed"),
  };
  // Both new findings match the same earlier one, but an earlier finding can be used up just once.
  // The first takes over "fixed" and its note, replacing the "dismissed" and "x" it came with; the
  // second stays open.
  auto latest = std::vector{finding("a", "prerequisite points to a later stage", "dismissed", "x"),
                            finding("a", "prerequisite points to a later stage")};
  latest[0].carried = true;
  const auto merged = merge_reviews(earlier, latest);
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0].status, "fixed");
  EXPECT_EQ(merged[0].note, "moved it");
  EXPECT_EQ(merged[0].message, "prerequisite points to a later stage");
  EXPECT_FALSE(merged[0].carried);
  EXPECT_EQ(merged[1].status, "open");
  EXPECT_EQ(merged[1].note, "");
  // The earlier finding that nothing matched is appended with its status and marked as carried.
  EXPECT_EQ(merged[2].message, "summary is thin");
  EXPECT_EQ(merged[2].status, "dismissed");
  EXPECT_TRUE(merged[2].carried);
}

struct ReviewStore : test::WithDatabase {
  std::string id = create(db, test::rust_brief(), "manual").id;
};

TEST_F(ReviewStore, StoresFindingsAndMarksTheDraftReviewed) {
  // A submitted status is not taken over: "fixed" is stored as open because no earlier review
  // settled it.
  const auto view = save_review(db, id, {finding("a", "m", "fixed")});
  ASSERT_EQ(view.review.size(), 1u);
  EXPECT_EQ(view.review[0].status, "open");
  EXPECT_TRUE(view.checks.reviewed);
  EXPECT_TRUE(view.checks.review_current);
  EXPECT_EQ(view.checks.open_findings, 1u);
  // An empty second review does not erase the first; its finding comes back as carried.
  EXPECT_TRUE(save_review(db, id, {}).review.at(0).carried);
}

TEST_F(ReviewStore, ResolvesOneFindingByIndex) {
  const auto refused = [&](std::size_t index, std::string_view status) {
    try {
      resolve_finding(db, id, index, status, "");
      return std::string{};
    } catch (const Refusal& refusal) {
      return std::string{refusal.what()};
    }
  };
  EXPECT_EQ(refused(0, "fixed"), "the tutor has not read this class back");
  save_review(db, id, {finding("a", "one"), finding("b", "two")});
  // Index 0 exists here and "fixed" below is a known status, so each call can fail for one reason
  // alone. Index 2 is the first position past two findings.
  EXPECT_EQ(refused(0, "Fixed"), "a finding is open, fixed or dismissed");
  EXPECT_EQ(refused(2, "fixed"), "that finding is not in the review");

  // Trimming comes before the cut to 400 characters; the other order would leave 397 letters.
  const auto view = resolve_finding(db, id, 1, "dismissed", "   " + std::string(500, 'n'));
  EXPECT_EQ(view.review[1].status, "dismissed");
  EXPECT_EQ(view.review[1].note, std::string(400, 'n'));
  EXPECT_EQ(view.review[0].status, "open");
  EXPECT_EQ(view.checks.open_findings, 1u);
}

}  // namespace
}  // namespace reva::domain::custom
