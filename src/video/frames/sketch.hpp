#pragma once

#include <chrono>
#include <map>
#include <vector>

#include "video/assemble/render.hpp"
#include "video/frames/board.hpp"
#include "video/frames/inputs.hpp"
#include "video/frames/timing.hpp"
#include "video/script/check.hpp"

/// The sketch of a take: its HyperFrames project built from the template kit, one still of every
/// frame, the check of all frames together, and the board the learner judges.
namespace reva::video::frames {

/// Builds `project/` anew: the shipped fonts, the drawn diagrams, the bare composition root and a
/// page per frame of `laid`, the plan with the changes over it. Throws `Failed`.
void build_project(const SketchInputs& inputs, const Templates& templates, const script::Plan& laid,
                   const std::vector<FrameTime>& times, const agents::job::StopReceiver& stop,
                   const agents::job::Sink& sink);

/// Takes the frame's still at its settled moment into `sketch/<id>.png`; throws `Failed`.
void snapshot_frame(const fs::path& take, const tools::Toolchain& toolchain, const FrameTime& time,
                    const agents::job::StopReceiver& stop, const agents::job::Sink& sink);

/// HyperFrames' check of the project at the frames' moments, with the diagrams too small to read
/// merged in. Throws `Failed`.
hyperframes::CheckReport check(const fs::path& take, const tools::Toolchain& toolchain,
                               const script::Plan& laid, const std::vector<FrameTime>& times,
                               const agents::job::StopReceiver& stop,
                               const agents::job::Sink& sink);

/// Sketches every frame and writes `sketch/board.json`. `check` judges which templates each
/// frame may take. Throws `Failed`.
Board sketch(const SketchInputs& inputs, const script::CheckContext& check,
             const agents::job::StopReceiver& stop, const agents::job::Sink& sink,
             const assemble::Reporter& progress);

/// The board of the frames of `laid` with their stills by frame id, checked as `report` says, for
/// a sketch that began at `began`.
Board board_of(const SketchInputs& inputs, const script::CheckContext& check,
               const script::Plan& laid, const std::vector<FrameTime>& times,
               const std::map<std::string, std::string>& stills, hyperframes::CheckReport report,
               std::chrono::steady_clock::time_point began);

/// The frames' snapshots by frame id, as a board names them.
std::map<std::string, std::string> snapshots_of(const Board& board);

}  // namespace reva::video::frames
