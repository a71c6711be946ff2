#pragma once

#include <string>

#include "video/flow/ctx.hpp"
#include "video/flow/making.hpp"
#include "video/flow/row.hpp"
#include "video/flow/view.hpp"

namespace reva::video::flow {

/// What a learner's change of one frame is carried out with, once the sketch gate has checked it.
struct FrameChange {
  const Row& row;
  const take::Files& files;
  std::string frame_id;
  const script::Plan& plan;
  const Making& making;
  const frames::Changes& before;
  const frames::Changes& after;
};

/// Takes the waiting take for the change and returns it to its gate; at the preview an accepted
/// change sends it on to be assembled again, and the caller then runs the loop. Throws `Refusal`
/// with "The frame is unchanged. " and the reason once everything is back as it was.
VideoJob change_frame(Ctx& ctx, const FrameChange& change);

}  // namespace reva::video::flow
