/*
 * Checks how long a script runs and how it is shortened. Words are counted first, each line's
 * estimate follows from its count, and `length` adds up either estimates or voiced clips and says
 * whether to trim. `apply_cut` then removes a ranked cut and tidies the chapters and frames that
 * depended on it.
 */
#include <gmock/gmock.h>

#include "fixture.hpp"

namespace reva::video::script {
namespace {

using namespace testing;
using agents::VideoTier;

Line spoken(std::string id, std::size_t words) {
  std::string text;
  for (std::size_t n = 0; n < words; ++n) text += "word ";
  return {.id = std::move(id), .spoken = text};
}

TEST(Words, CountPiecesWithALetterOrDigit) {
  EXPECT_EQ(word_count(""), 0);
  EXPECT_EQ(word_count("- ... &"), 0);
  EXPECT_EQ(word_count("Don't stop: 3.14 e.g."), 4);
  // The non-breaking space separates words just as the line break does, which gives three.
  EXPECT_EQ(word_count("na\u00efve\u00a0caf\u00e9\nnow"), 3);
  EXPECT_EQ(fold("Don't STOP\u2014now!"), "don t stop now");
  EXPECT_EQ(fold("Bans: NO jargon!"), "bans no jargon");
}

TEST(Estimates, RoundToTenths) {
  // The figures fit words / 2.54 + 1.95: ten words give 5.887, rounded to 5.9, and no words give
  // 1.95, rounded to 2.0. The 99 set below must be overwritten.
  VideoScript script{.lines = {spoken("a", 0), spoken("b", 1), spoken("c", 10), spoken("d", 30)}};
  script.lines[0].est_seconds = 99;
  const auto estimated = std::move(script).with_estimates();
  EXPECT_THAT(estimated.lines,
              ElementsAre(Field(&Line::est_seconds, 2.0), Field(&Line::est_seconds, 2.3),
                          Field(&Line::est_seconds, 5.9), Field(&Line::est_seconds, 13.8)));
}

TEST(Measure, FromEstimatesOrVoicedClips) {
  const VideoScript empty;
  const auto none = length(empty, VideoTier::Explainer, nullptr);
  EXPECT_EQ(json::write(none),
            R"({"words":0,"seconds":0.0,"measured":false,"seconds_min":180,"seconds_max":300,)"
            R"("trim_above":330.0,"short":true,"trim":null})");
  VideoScript two{.lines = {spoken("a", 10), spoken("b", 0)}};
  // Zero seconds still counts as voiced, while the -1 further down does not, and one such line is
  // enough to make the whole length unmeasured.
  const Voiced all{{"a", 4.0}, {"b", 0.0}};
  const auto voiced = length(two, VideoTier::Template, &all);
  EXPECT_TRUE(voiced.measured);
  EXPECT_DOUBLE_EQ(voiced.seconds, 6.0);
  const Voiced partly{{"a", 4.0}, {"b", -1.0}};
  EXPECT_FALSE(length(two, VideoTier::Template, &partly).measured);
}

TEST(Measure, TrimsOnlyPastTenPercentAndCountsEachCutLineOnce) {
  VideoScript script{.hook_line_id = "l0"};
  // Thirteen lines of 8.04 s run 104.5 s.
  for (int n = 0; n < 13; ++n) script.lines.push_back(spoken("l" + std::to_string(n), 18));
  const double each = 18 / 2.54 + 1.95;
  // Only l1 saves time. Its second mention isn't counted again, l0 is the hook, and l9x names no
  // line, so the saving is exactly one line's length.
  script.cuts = {{{"l1"}, 0, "x"}, {{"l1", "l0", "l9x"}, 0, "y"}};
  const auto measure = length(script, VideoTier::Template, nullptr);
  ASSERT_TRUE(measure.trim);
  EXPECT_DOUBLE_EQ(measure.trim->over_seconds, measure.seconds - 90);
  EXPECT_DOUBLE_EQ(measure.trim->cuts_save_seconds, each);
  EXPECT_FALSE(measure.trim->enough);
  EXPECT_EQ(measure.trim_above, 99.00000000000001);
}

TEST(Cuts, ApplyOnlyARankedCutThatSparesTheHook) {
  const auto plan = test::plan();
  EXPECT_EQ(std::get<std::string>(apply_cut(plan, {"l6", "l5"})),
            "That isn't one of the script's ranked cuts. Look at the script again.");
  auto with_hook = plan;
  with_hook.script.cuts.push_back({{"l1"}, 1, "z"});
  EXPECT_EQ(std::get<std::string>(apply_cut(with_hook, {"l1"})), "The hook is never cut.");

  auto listed = plan;
  // The request trims and merges its ids to just l8, which matches. Both cuts then go, as their
  // line no longer exists. Frame f7 is left with l7 alone, so the list becomes a card in the frame
  // and in the line's visual.
  listed.script.cuts = {{{"l8"}, 2, "least"}, {{"l8"}, 2, "again"}};
  const auto cut = std::get<Plan>(apply_cut(listed, {" l8 ", "l8"}));
  EXPECT_TRUE(cut.script.cuts.empty());
  EXPECT_EQ(cut.script.lines.size(), 7);
  const auto& last = cut.storyboard.frames.back();
  EXPECT_EQ(last.template_, Template::Card);
  EXPECT_EQ(cut.script.lines.back().visual.kind, VisualKind::Card);
}

TEST(Cuts, DropChaptersAndFramesLeftEmpty) {
  auto plan = test::plan();
  // The ids match in either order. Chapter c3 and frame f7 hold only these two lines, so three
  // chapters become two and seven frames become six.
  plan.script.cuts = {{{"l7", "l8"}, 4, "the takeaway"}};
  const auto cut = std::get<Plan>(apply_cut(plan, {"l8", "l7"}));
  EXPECT_EQ(cut.script.chapters.size(), 2);
  EXPECT_EQ(cut.storyboard.frames.size(), 6);
}

}  // namespace
}  // namespace reva::video::script
