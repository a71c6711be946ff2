/*
 * Checks the gate that decides what still keeps a class from being published. checks_of takes the
 * draft, the hash of its stored text, the number of issues, the review, the source checks and the
 * marks, and returns counts, flags and a list of blockers in a fixed order. The tests start from a
 * valid draft and settle or unsettle one input at a time.
 */
#include "custom/gate.hpp"

#include <gtest/gtest.h>

#include "support/own_class.hpp"

namespace reva::domain::custom {
namespace {

using Findings = std::vector<ReviewFinding>;
using Sources = std::vector<SourceCheck>;

struct Gate : testing::Test {
  CourseDraft draft = test::valid_draft();
  // The gate compares hashes and is given this one as an argument, so it need not be the hash of
  // the draft above. It must be declared before the marks, which copy it when they are
  // initialised.
  std::string hash = draft_hash("{}");
  Marks read{.read_hash = hash};

  // Builds one check for each source of each topic from the draft as it stands at the call, so a
  // test that edits the draft has to do so first.
  Sources all_reachable() const {
    Sources checks;
    for (const auto& topic : draft.topics) {
      for (const auto& url : topic.curriculum.primary_sources) {
        checks.push_back({topic.slug, url, std::string{reachable}, false});
      }
    }
    return checks;
  }
};

TEST_F(Gate, NamesWhatANewClassLacksInOrder) {
  const auto checks = checks_of(draft, hash, 0, std::nullopt, std::nullopt, {});
  EXPECT_EQ(checks.blockers,
            (std::vector<std::string>{"the tutor has not read the draft back",
                                      "the sources have not been fetched",
                                      "your own read-through of this version is not confirmed"}));
  // A source without a check counts as unchecked; pending is kept for sources that were checked
  // and found wanting.
  EXPECT_EQ(checks.unchecked_sources, 12u);
  EXPECT_EQ(checks.pending_sources, 0u);
  EXPECT_FALSE(checks.reviewed || checks.fetched || checks.read);
}

TEST_F(Gate, CountsIssuesFindingsAndSourcesWithTheirNouns) {
  auto sources = all_reachable();
  // An address off the allowed hosts is counted together with the unreachable ones, which makes
  // two. Removing the last check leaves its source looking newly added.
  sources[0].state = unreachable;
  sources[2].state = off_host;
  sources.pop_back();
  const Findings review{{.status = "open"},
                        {.status = "Fixed"},
                        {.status = "fixed"},
                        {.status = "dismissed"},
                        {.status = "open", .carried = true}};
  auto checks = checks_of(draft, hash, 1, review, sources, read);
  EXPECT_EQ(checks.blockers,
            (std::vector<std::string>{"1 thing to fix in the editor",
                                      "2 findings from the review still open",
                                      "1 source added since the last fetch",
                                      "2 unreachable sources neither replaced nor accepted"}));
  // Accepting a source settles it although its state stays unreachable, so the count falls from 2
  // to 1 and the noun turns singular.
  sources[0].accepted = true;
  checks = checks_of(draft, hash, 3, Findings{{.status = "open"}}, sources, read);
  EXPECT_EQ(checks.blockers,
            (std::vector<std::string>{"3 things to fix in the editor",
                                      "1 finding from the review still open",
                                      "1 source added since the last fetch",
                                      "1 unreachable source neither replaced nor accepted"}));
}

TEST_F(Gate, IsClearWhenEverythingIsSettled) {
  const auto checks = checks_of(draft, hash, 0, Findings{}, all_reachable(), read);
  EXPECT_TRUE(checks.blockers.empty());
  EXPECT_TRUE(checks.reviewed && checks.fetched && checks.read);
  // The marks hold no review hash. A review of another version is reported by this flag but is not
  // a blocker.
  EXPECT_FALSE(checks.review_current);
}

TEST_F(Gate, CountsAnAddressOnceAndIgnoresChecksOfDroppedOnes) {
  // The second topic now repeats the first one's addresses, which leaves 10 different ones of the
  // 12. The check added below belongs to no topic of the draft and must not make it 11.
  draft.topics[1].curriculum.primary_sources = draft.topics[0].curriculum.primary_sources;
  auto sources = all_reachable();
  for (auto& check : sources) check.state = unreachable;
  sources.push_back({"gone", "https://doc.rust-lang.org/gone", std::string{unreachable}, false});
  auto checks = checks_of(draft, hash, 0, Findings{}, sources, read);
  EXPECT_EQ(checks.pending_sources, 10u);
  // An empty list means that a fetch took place, so the sources count as added since then;
  // std::nullopt would mean that none was ever made.
  checks = checks_of(draft, hash, 0, Findings{}, Sources{}, read);
  EXPECT_EQ(checks.blockers, std::vector<std::string>{"10 sources added since the last fetch"});
}

TEST_F(Gate, FollowsTheVersionOfTheStoredText) {
  EXPECT_EQ(draft_hash("{}"), "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a");
  // The hash is taken over the text itself, so a single space makes another version even where the
  // JSON means the same.
  EXPECT_NE(draft_hash("{}"), draft_hash("{ }"));
  // Both marks are out of date, but only the read-through has to be given again.
  const Marks old{.review_hash = draft_hash("old"), .read_hash = draft_hash("old")};
  const auto checks = checks_of(draft, hash, 0, Findings{}, all_reachable(), old);
  EXPECT_FALSE(checks.review_current);
  EXPECT_EQ(checks.blockers,
            std::vector<std::string>{"your own read-through of this version is not confirmed"});
}

TEST(FindingRecords, ReadWithTheirDefaultsAndWriteEveryKey) {
  const auto finding = json::read<ReviewFinding>(R"({"message":"m","x":1})");
  EXPECT_EQ(finding, (ReviewFinding{.message = "m"}));
  EXPECT_EQ(finding.status, "open");
  EXPECT_EQ(json::write(finding),
            R"({"severity":"","topic":"","message":"m","fix":"","status":"open","note":"",)"
            R"("carried":false})");
  EXPECT_EQ(json::read<ReviewFinding>(R"({"status":"Fixed"})").status, "Fixed");
  EXPECT_THROW(json::read<ReviewFinding>(R"({"note":"a","note":"b"})"), json::Error);

  // The acceptance may be left out and is then false, while the state is required.
  EXPECT_FALSE(json::read<SourceCheck>(R"({"topic":"t","url":"u","state":"reachable"})").accepted);
  EXPECT_THROW(json::read<SourceCheck>(R"({"topic":"t","url":"u"})"), json::Error);
  EXPECT_EQ(json::write(SourceCheck{"t", "u", "off-host", true}),
            R"({"topic":"t","url":"u","state":"off-host","accepted":true})");
}

}  // namespace
}  // namespace reva::domain::custom
