#include "video/tier.hpp"

#include <gmock/gmock.h>

namespace reva::video::tier {
namespace {

using enum VideoTier;

TierSpec with(std::uint32_t seconds_min, std::uint32_t seconds_max, std::uint32_t minutes_min = 10,
              std::uint32_t minutes_max = 20) {
  return {.agent_minutes_min = minutes_min,
          .agent_minutes_max = minutes_max,
          .seconds_min = seconds_min,
          .seconds_max = seconds_max};
}

TEST(Tiers, TheTableGivesEachTierItsTarget) {
  const auto recap = brief::target(row(Template));
  EXPECT_EQ(json::write(recap),
            R"({"tier":"template","label":"Template recap","length":"60 to 90 s","seconds_min":60,)"
            R"("seconds_max":90,"frames_max":8,"lines":8,"words_min":113,"words_max":189})");
  const auto& explainer = row(Explainer);
  EXPECT_EQ(explainer.length_words(), "3 to 5 min");
  EXPECT_EQ(explainer.agent_time_words(), "1.5 to 3 h");
  EXPECT_EQ(brief::target(explainer).words_min, 358);
  EXPECT_EQ(brief::target(explainer).words_max, 663);
  EXPECT_EQ(row(Crafted).agent_time_words(), "30 to 60 min");
  EXPECT_FALSE(row(Crafted).codex_cap_tokens);
  EXPECT_FALSE(row(Explainer).codex_cap_plan_percent);
  ASSERT_EQ(rows().size(), 3);
  EXPECT_EQ(rows()[2].kind, Explainer);
}

TEST(Tiers, LengthsAreMinutesOnlyWhenBothEndsAreWholeMinutesFromTwo) {
  EXPECT_EQ(with(120, 150).length_words(), "120 to 150 s");
  EXPECT_EQ(with(60, 120).length_words(), "60 to 120 s");
  EXPECT_EQ(with(120, 180).length_words(), "2 to 3 min");
}

TEST(Tiers, AgentTimeTurnsToHoursFromNinetyMinutes) {
  EXPECT_EQ(with(60, 90, 60, 89).agent_time_words(), "60 to 89 min");
  EXPECT_EQ(with(60, 90, 30, 90).agent_time_words(), "0.5 to 1.5 h");
  EXPECT_EQ(with(60, 90, 100, 120).agent_time_words(), "1.7 to 2 h");
}

TEST(Tiers, AScriptTooShortForItsLinesNeedsNoWords) { EXPECT_EQ(words_for(10, 8), 0); }

}  // namespace
}  // namespace reva::video::tier
