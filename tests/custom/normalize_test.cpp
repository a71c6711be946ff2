/*
 * Checks the clean-up that turns loosely written drafts into the regular form: trimmed texts, bare
 * host names, the four fixed stages, and slugs for topics with prerequisites that follow them.
 * normalize takes a draft by value and returns the cleaned one, filling gaps with defaults where
 * it has them. What it can't make sense of is dropped or left empty, with no error raised.
 */
#include "custom/normalize.hpp"

#include <gtest/gtest.h>

namespace reva::domain::custom {
namespace {

TEST(Normalize, CleansTheCourseTexts) {
  CourseDraft draft{.label = "  Rust  ", .short_code = " rs ", .summary = "Safe \u2014 and fast"};
  draft = normalize(std::move(draft));
  EXPECT_EQ(draft.label, "Rust");
  // No title was given, so the cleaned label stands in for it.
  EXPECT_EQ(draft.title, "Rust");
  EXPECT_EQ(draft.short_code, "RS");
  EXPECT_EQ(draft.summary.find("\u2014"), std::string::npos);

  // The class's own name keeps a dash that opens it, where prose is scrubbed of one.
  const auto named = normalize({.label = " — Night shift ", .summary = "— leading"});
  EXPECT_EQ(named.label, "— Night shift");
  EXPECT_EQ(named.summary, "leading");

  // Upper case can lengthen a text: one letter becomes two here.
  EXPECT_EQ(normalize({.short_code = "ß"}).short_code, "SS");
  const auto empty = normalize({});
  EXPECT_EQ(empty.title, "");
  EXPECT_EQ(empty.short_code, "");
  EXPECT_EQ(empty.entry_points, default_stages());
}

TEST(Normalize, ReducesHostsToBareNames) {
  const CourseDraft draft{.source_hosts = {"https://Docs.Example.org/", "docs.example.org",
                                           "HTTPS://x.org", "a.org:8080", "a.org/path", "  ",
                                           "b.org", "https://https://c.org//", "b.org/", "d.org"}};
  EXPECT_EQ(normalize(draft).source_hosts,
            (std::vector<std::string>{"docs.example.org", "https://x.org", "a.org:8080",
                                      "a.org/path", "b.org", "c.org", "b.org", "d.org"}));
  // Only neighbours collapse.
  EXPECT_EQ(normalize({.source_hosts = {"a.org", "b.org", "https://a.org/"}}).source_hosts,
            (std::vector<std::string>{"a.org", "b.org", "a.org"}));
}

TEST(Normalize, RestoresTheFourStagesKeepingOwnLabels) {
  // The order comes from the fixed stages and not from the draft. An unknown id is dropped, a
  // blank label gives way to the default, and of two labels for production the later one wins.
  const CourseDraft draft{.entry_points = {{"synthesis", "Capstone"},
                                           {"other", "Other"},
                                           {"production", "Building"},
                                           {"mechanisms", "  "},
                                           {"production", "Shipping"}}};
  const auto stages = normalize(draft).entry_points;
  const std::vector<catalog::OwnedEntryPoint> expected{{"foundations", "Foundations"},
                                                       {"mechanisms", "Core mechanisms"},
                                                       {"production", "Shipping"},
                                                       {"synthesis", "Capstone"}};
  EXPECT_EQ(stages, expected);
}

TEST(Normalize, GivesTopicsSlugsAndFollowsThemInPrerequisites) {
  CourseDraft draft;
  // A slug that is given gets cleaned, and a blank one is made from the title; the third topic's
  // title yields nothing, so its slug stays empty. In the last topic the first two prerequisites
  // both become async-i-o-basics and merge. Of a, a, b, a only the neighbouring pair merges, so a
  // appears twice in the result.
  draft.topics = {
      {.slug = "Async I/O, Basics!", .title = "Async"},
      {.slug = " ", .title = "Error Handling"},
      {.slug = "", .title = "???"},
      {.slug = "x",
       .title = "X",
       .prereqs = {"Async I/O, Basics!", "async i o basics", "a", "a", "b", "a", "", "!!"}},
  };
  draft.topics[0].curriculum = {.phase = "Mechanisms",
                                .mechanisms = {" one ", "", "two"},
                                .primary_sources = {" https://a.org/x ", ""},
                                .related_concepts = {"linux-pipes"}};
  draft.topics[1].curriculum.phase = "elective";
  draft = normalize(std::move(draft));

  EXPECT_EQ(draft.topics[0].slug, "async-i-o-basics");
  EXPECT_EQ(draft.topics[1].slug, "error-handling");
  EXPECT_EQ(draft.topics[2].slug, "");
  EXPECT_EQ(draft.topics[0].category, "fundamentals");
  // Phases are matched by exact case: Mechanisms with a capital is unknown and falls back to
  // foundations, while elective is kept.
  EXPECT_EQ(draft.topics[0].curriculum.phase, "foundations");
  EXPECT_EQ(draft.topics[1].curriculum.phase, "elective");
  EXPECT_EQ(draft.topics[0].curriculum.mechanisms, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(draft.topics[0].curriculum.primary_sources,
            std::vector<std::string>{"https://a.org/x"});
  EXPECT_TRUE(draft.topics[0].curriculum.related_concepts.empty());
  // The empty prerequisite is the old slug of the third topic, so it becomes that topic's slug
  // (empty) and drops out; "!!" has no slug of its own.
  EXPECT_EQ(draft.topics[3].prereqs, (std::vector<std::string>{"async-i-o-basics", "a", "b", "a"}));
}

}  // namespace
}  // namespace reva::domain::custom
