#pragma once

#include <string>

#include "video/flow/ctx.hpp"
#include "video/flow/making.hpp"
#include "video/flow/row.hpp"
#include "video/flow/view.hpp"

namespace reva::video::flow {

/// Carries out a learner's change of one frame, with its undo.
VideoJob change_frame(Ctx& ctx, const Row& row, const take::Files& files,
                      const std::string& frame_id, const script::Plan& plan, const Making& making,
                      const frames::Changes& before, const frames::Changes& after);

}  // namespace reva::video::flow
