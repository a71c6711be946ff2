/*
 * Pins the text rules of a draft with tables of input and expected result: slugs, short codes and
 * the JSON form. Reading is lenient about absent and unknown keys of the draft itself but strict
 * about wrong types and repeated keys, and writing puts out the full set of keys in a fixed order.
 */
#include "custom/draft.hpp"

#include <gtest/gtest.h>

#include "support/own_class.hpp"

namespace reva::domain::custom {
namespace {

TEST(Slugs, FollowTheRulesOfTheTable) {
  const std::string sixty(60, 'a');
  const std::string cut = std::string(47, 'b') + " and more";
  // A run of characters other than a-z and 0-9, after lowercasing, becomes one hyphen, and
  // accented letters count among them. The cut at 48 comes last: 47 b's and the hyphen for the
  // space fill it exactly, so that hyphen stays at the end.
  const std::pair<std::string, std::string> cases[] = {
      {" Hello, World! ", "hello-world"},
      {"Cats & Dogs", "cats-dogs"},
      {"--a--b--", "a-b"},
      {"2024 Plan", "2024-plan"},
      {"snake_case_name", "snake-case-name"},
      {"Ünïcode Straße", "n-code-stra-e"},
      {"", ""},
      {"???", ""},
      {"äöü", ""},
      {sixty, std::string(48, 'a')},
      {cut, std::string(47, 'b') + "-"},
  };
  for (const auto& [text, slug] : cases) EXPECT_EQ(slugify(text), slug) << text;
}

TEST(ShortCodes, TakeTheFirstLetterOrDigitOfThreeWords) {
  // A letter outside ASCII is passed over, so the first word of the second title gives L. A title
  // with no usable character gives MY.
  const std::pair<std::string, std::string> cases[] = {
      {"Distributed systems in practice", "DSI"},
      {"Élan vital", "LV"},
      {"3D printing", "3P"},
      {"(web) APIs", "WA"},
      {"   ", "MY"},
      {"!!", "MY"},
  };
  for (const auto& [title, code] : cases) EXPECT_EQ(short_code(title), code) << title;
}

TEST(DraftJson, ReadsEmptyAndIgnoresUnknownKeys) {
  EXPECT_EQ(json::read<CourseDraft>("{}"), CourseDraft{});
  const auto draft = json::read<CourseDraft>(
      R"({"label":"X","extra":1,"topics":[{"slug":"a","odd":true,"curriculum":{"new":[]}}]})");
  EXPECT_EQ(draft.label, "X");
  ASSERT_EQ(draft.topics.size(), 1u);
  EXPECT_EQ(draft.topics[0].slug, "a");
}

TEST(DraftJson, RefusesWhatCannotBeADraft) {
  // In turn: a stage without its label, null for a string, a repeated key, and a string where a
  // list belongs.
  for (const auto* text : {R"({"entry_points":[{"id":"foundations"}]})", R"({"label":null})",
                           R"({"label":"a","label":"b"})", R"({"topics":[{"prereqs":"a"}]})"}) {
    EXPECT_THROW(json::read<CourseDraft>(text), json::Error) << text;
  }
}

TEST(DraftJson, WritesEveryKeyInOrderAndReadsBackEqual) {
  const auto draft = test::valid_draft();
  const std::string written = json::write(draft);
  EXPECT_EQ(json::read<CourseDraft>(written), draft);
  const std::string empty = json::write(CourseDraft{});
  EXPECT_EQ(empty,
            R"({"id":"","label":"","native_label":"","short_code":"","title":"","summary":"",)"
            R"("context":"","outcome":"","environment":"","source_hosts":[],"entry_points":[],)"
            R"("topics":[]})");
}

}  // namespace
}  // namespace reva::domain::custom
