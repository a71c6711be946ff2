#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agents/runner_id.hpp"
#include "video/flow/pass.hpp"

/// The instructions an agent reads before each pass of a take: how a lesson becomes a video, and
/// what this pass and this tier ask.
namespace reva::video::skill {

/// The whole instructions of a pass, for its tier.
std::string stage_file(const flow::Pass& pass, agents::VideoTier tier);

/// From "## heading" up to the next second-level heading; empty when the heading is not there.
std::string section(std::string_view text, std::string_view heading);

struct Lens {
  std::string name;
  std::string text;
};
/// The review lenses, in the order an explainer's lens passes take them.
std::vector<Lens> lenses();
/// Lens `number`, counted from 1 (0 counts as 1); empty past the last.
Lens lens(std::uint32_t number);

}  // namespace reva::video::skill
