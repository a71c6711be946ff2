/*
 * Holds the fixed figures of the video tiers and derives from them the wording and word counts
 * shown elsewhere. The table is the single source: row() and rows() hand out references into it,
 * and target() turns one row into an owned record for the brief. words_for() links a length in
 * seconds to a number of spoken words.
 */
#include "video/tier.hpp"

#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace reva::video::tier {
namespace {

using enum VideoTier;

// row() uses the enum's numeric value as the index, so the entries must stay in the enum's order.
// An entry that leaves out the Codex caps has none.
constexpr std::array<TierSpec, 3> table{{
    {.codex_cap_tokens = 1'000'000,
     .codex_cap_plan_percent = 10.0,
     .label = "Template recap",
     .basis = "estimate",
     .frames_max = 8,
     .lines = 8,
     .typical_usd = {1.0, 3.5},
     .planning_usd = 3.5,
     .cap_usd = 5.0,
     .agent_minutes_min = 10,
     .agent_minutes_max = 20,
     .seconds_min = 60,
     .seconds_max = 90,
     .kind = Template},
    {.label = "Crafted recap",
     .basis = "measured on similar videos",
     .frames_max = 8,
     .lines = 8,
     .typical_usd = {8.0, 21.0},
     .planning_usd = 26.0,
     .cap_usd = 45.0,
     .agent_minutes_min = 30,
     .agent_minutes_max = 60,
     .seconds_min = 60,
     .seconds_max = 90,
     .kind = Crafted},
    {.label = "Chapter explainer",
     .basis = "estimate",
     .frames_max = 20,
     .lines = 20,
     .typical_usd = {35.0, 90.0},
     .planning_usd = 110.0,
     .cap_usd = 120.0,
     .agent_minutes_min = 90,
     .agent_minutes_max = 180,
     .seconds_min = 180,
     .seconds_max = 300,
     .kind = Explainer},
}};

/// Whole hours without a decimal, others with one.
std::string hours(std::uint32_t minutes) {
  const double value = minutes / 60.0;
  if (value == std::floor(value)) return fmt::format("{}", static_cast<std::uint64_t>(value));
  return fmt::format("{:.1f}", value);
}

}  // namespace

std::string TierSpec::length_words() const {
  // Both ends must divide evenly, since the minutes come from integer division, which would drop a
  // remainder.
  if (seconds_min % 60 == 0 && seconds_min >= 120 && seconds_max % 60 == 0) {
    return fmt::format("{} to {} min", seconds_min / 60, seconds_max / 60);
  }
  return fmt::format("{} to {} s", seconds_min, seconds_max);
}

std::string TierSpec::agent_time_words() const {
  if (agent_minutes_max < 90) {
    return fmt::format("{} to {} min", agent_minutes_min, agent_minutes_max);
  }
  return fmt::format("{} to {} h", hours(agent_minutes_min), hours(agent_minutes_max));
}

const TierSpec& row(VideoTier tier) { return table[static_cast<std::size_t>(tier)]; }

std::span<const TierSpec> rows() { return table; }

std::uint64_t words_for(double seconds, std::size_t lines) {
  // Each line takes 1.95 s off the speaking time, and the rest is counted at 2.54 words a second.
  // For 60 s and 8 lines, 44.4 s remain, giving 113 words; 10 s and 8 lines give 0.
  const double outside_speech = static_cast<double>(lines) * 1.95;
  const double words = std::round(std::max(0.0, seconds - outside_speech) * 2.54);
  // The limit becomes 2^64 as a double, so a value below it fits the cast, which would be
  // undefined for a larger one.
  if (!(words < static_cast<double>(std::numeric_limits<std::uint64_t>::max()))) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return static_cast<std::uint64_t>(words);
}

}  // namespace reva::video::tier

namespace reva::video::brief {

TierTarget target(const tier::TierSpec& row) {
  return {.tier = row.kind,
          .label = std::string{row.label},
          .length = row.length_words(),
          .seconds_min = row.seconds_min,
          .seconds_max = row.seconds_max,
          .frames_max = row.frames_max,
          .lines = row.lines,
          .words_min = tier::words_for(row.seconds_min, row.lines),
          .words_max = tier::words_for(row.seconds_max, row.lines)};
}

}  // namespace reva::video::brief
