#pragma once

#include <string>

#include "video/flow/ctx.hpp"
#include "video/flow/gate.hpp"
#include "video/flow/making.hpp"
#include "video/flow/row.hpp"
#include "video/flow/view.hpp"

namespace reva::video::flow {

/// Claims the waiting take for the learner's change of one frame, checked by the sketch gate, and
/// returns it to its gate; at the preview an accepted change sends it on to be assembled again, and
/// the caller then runs the loop. Throws `Refusal` with "The frame is unchanged. " and the reason
/// once everything is back as it was.
VideoJob change_frame(Ctx& ctx, Gate& gate, const std::string& frame_id, const script::Plan& plan,
                      const Making& making, const frames::Changes& before,
                      const frames::Changes& after);

}  // namespace reva::video::flow
