#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "video/flow/ctx.hpp"
#include "video/flow/pass.hpp"
#include "video/flow/row.hpp"
#include "video/take/records.hpp"

/// The stage loop of a take: it keeps nothing between passes, reading the row and the folder
/// again each time to pick the next step, until the take waits, stops or is done.
namespace reva::video::flow {

struct NextStep {
  /// The plan is done and every line is voiced: the take goes to its script gate.
  struct Script {};
  /// The plan is done and some lines aren't voiced.
  struct Voice {};
  std::variant<Pass, Voice, Script> step;
};

/// What the loop does next with a take whose words aren't approved yet.
NextStep next_step(const take::Progress& progress, agents::VideoTier tier,
                   const std::optional<script::Plan>& plan, bool covers);

/// Runs the take from where its folder stands and settles it; the body of the advance task,
/// which catches everything.
void advance(Ctx& ctx, std::string_view id);
/// The loop itself, to the halt it ends with. Throws with the text that fails the take.
Halt steps(Ctx& ctx, jobs::FlowHold& hold, std::string_view id);

/// Whether a video is being made now.
bool job_running(Desk& desk, Connection& db);

}  // namespace reva::video::flow
