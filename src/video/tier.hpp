#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "agents/runner_id.hpp"
#include "base/json.hpp"

/// The three kinds of video lesson, with what each takes, costs and may run to.
namespace reva::video::tier {

using agents::VideoTier;

/// One row of the built-in tier table.
struct TierSpec {
  /// Where Codex may make the tier: the tokens, and the share of its weekly limit, it stops at.
  std::optional<std::uint64_t> codex_cap_tokens;
  std::optional<double> codex_cap_plan_percent;
  std::string_view label;
  /// Where the dollar figures come from.
  std::string_view basis;
  std::size_t frames_max = 0;
  /// The script lines the tier is planned around.
  std::size_t lines = 0;
  std::pair<double, double> typical_usd;
  double planning_usd = 0;
  /// Where a Claude Code video of this tier is stopped.
  double cap_usd = 0;
  std::uint32_t agent_minutes_min = 0;
  std::uint32_t agent_minutes_max = 0;
  std::uint32_t seconds_min = 0;
  std::uint32_t seconds_max = 0;
  VideoTier kind = VideoTier::Template;

  /// "60 to 90 s", or "3 to 5 min" where both ends are whole minutes from two minutes on.
  std::string length_words() const;
  /// "10 to 20 min", or hours ("1.5 to 3 h") from 90 minutes on.
  std::string agent_time_words() const;
};

const TierSpec& row(VideoTier tier);
/// Template, crafted, explainer.
std::span<const TierSpec> rows();

/// The spoken words that fill `seconds` when the script has `lines` lines.
std::uint64_t words_for(double seconds, std::size_t lines);

}  // namespace reva::video::tier

namespace reva::video::brief {

/// What a script of a tier should hold, as the brief shows it.
struct TierTarget {
  agents::VideoTier tier = agents::VideoTier::Template;
  std::string label;
  std::string length;
  std::uint32_t seconds_min = 0;
  std::uint32_t seconds_max = 0;
  std::uint64_t frames_max = 0;
  std::uint64_t lines = 0;
  std::uint64_t words_min = 0;
  std::uint64_t words_max = 0;
};
BOOST_DESCRIBE_STRUCT(TierTarget, (),
                      (tier, label, length, seconds_min, seconds_max, frames_max, lines, words_min,
                       words_max))

TierTarget target(const tier::TierSpec& row);

}  // namespace reva::video::brief
