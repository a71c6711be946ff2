#pragma once

#include "video/frames/board.hpp"
#include "video/lesson/source.hpp"
#include "video/take/records.hpp"
#include "video/voice/manifest.hpp"

namespace reva::video::flow {

/// What the sketch, assemble and final stages and the frame changes work from.
struct Making {
  take::TakeBrief brief;
  lesson::LessonSource lesson;
  lesson::CheckText check;
  /// Known to cover the plan.
  voice::Manifest manifest;
  frames::Changes changes;
};

}  // namespace reva::video::flow
