#include "video/frames/timing.hpp"

#include <gmock/gmock.h>

#include "base/error.hpp"
#include "video/frames/page_text.hpp"

namespace reva::video::frames {
namespace {

script::Plan three_lines(std::vector<script::Frame> frames) {
  script::Plan plan;
  for (const auto* id : {"L1", "L2", "L3"}) plan.script.lines.push_back({.id = id});
  plan.storyboard.frames = std::move(frames);
  return plan;
}

voice::Manifest voiced(std::vector<std::pair<std::string, double>> clips) {
  voice::Manifest manifest;
  for (auto& [id, seconds] : clips) manifest.clips.push_back({.line_id = id, .seconds = seconds});
  return manifest;
}

std::string refusal(const script::Plan& plan, const voice::Manifest& manifest) {
  try {
    timing(plan, manifest);
  } catch (const Refusal& refused) {
    return refused.what();
  }
  return "timed";
}

TEST(Timing, LaysLinesEndToEndAndFramesOverTheirLines) {
  const auto times = timing(three_lines({{"A", {"L1", "L2"}}, {"B", {"L3"}}}),
                            voiced({{"L1", 2.95}, {"L2", 4.45}, {"L3", 2.2}}));
  ASSERT_EQ(times.size(), 2u);
  EXPECT_EQ(secs(times[0].start), "0");
  EXPECT_EQ(secs(times[0].duration), "9.4");
  EXPECT_EQ(secs(times[1].start), "9.4");
  EXPECT_EQ(secs(times[1].duration), "3.2");
  EXPECT_EQ(secs(times[0].lines[1].cue), "4.9");
  EXPECT_EQ(secs(composition_seconds(times)), "12.6");
  EXPECT_EQ(times[0].lines[1].end, times[1].lines[0].start);
}

TEST(Timing, KeepsAFramesOrderAndTheLaterClipOfALine) {
  const auto times = timing(three_lines({{"A", {"L2", "L1"}}}),
                            voiced({{"L1", 9}, {"L1", 2.95}, {"L2", 4.45}, {"L3", 2.2}}));
  EXPECT_EQ(secs(times[0].start), "3.95");
  EXPECT_EQ(times[0].duration, 0);
}

TEST(Timing, RefusesUnvoicedLinesBeforeBadFrames) {
  const auto all = voiced({{"L1", 1}, {"L2", 1}, {"L3", 1}});
  EXPECT_EQ(refusal(three_lines({{"A", {"L9"}}}), voiced({{"L1", 1}, {"L3", 1}})),
            "Line L2 isn't voiced, so its frame can't be timed.");
  EXPECT_EQ(refusal(three_lines({}), voiced({{"L1", 1}, {"L2", 0}, {"L3", 1}})),
            "Line L2 isn't voiced, so its frame can't be timed.");
  EXPECT_EQ(refusal(three_lines({{"A", {"L1", "L9"}}}), all),
            "Frame A carries L9, which isn't a line.");
  EXPECT_EQ(refusal(three_lines({{"A", {}}}), all), "Frame A carries no lines.");
  EXPECT_TRUE(timing(three_lines({}), all).empty());
}

TEST(Timing, RoundsSumsThatFloatsCannotHold) {
  const auto times = timing(three_lines({{"A", {"L1"}}, {"B", {"L2"}}, {"C", {"L3"}}}),
                            voiced({{"L1", 0.1}, {"L2", 0.2}, {"L3", 0.1}}));
  EXPECT_EQ(secs(times[2].start), "2.3");
  EXPECT_EQ(times[1].lines[0].end, times[2].lines[0].start);
  EXPECT_EQ(settled(times[0]), 1.0);
}

}  // namespace
}  // namespace reva::video::frames
