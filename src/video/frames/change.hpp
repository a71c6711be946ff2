#pragma once

#include <string>

#include "video/assemble/render.hpp"
#include "video/frames/board.hpp"
#include "video/frames/inputs.hpp"
#include "video/script/check.hpp"

/// One learner's change of the board carried out on the take folder: the changed frame's page
/// written again, its one still taken anew, the frames checked together and a new board; or, when
/// any of it fails or the frame comes out worse, everything put back as it was.
namespace reva::video::frames {

/// `inputs` carry the new changes, `before` the ones they replace. Gives the new board, or throws
/// `Failed` once the folder is back as it was.
Board change_frame(const SketchInputs& inputs, const Changes& before, const std::string& frame_id,
                   const script::CheckContext& check, const agents::job::StopReceiver& stop,
                   const agents::job::Sink& sink, const assemble::Reporter& progress);

}  // namespace reva::video::frames
