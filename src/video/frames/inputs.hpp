#pragma once

#include <string>

#include "video/frames/board.hpp"
#include "video/frames/kit.hpp"
#include "video/lesson/source.hpp"
#include "video/script/plan.hpp"
#include "video/tools/discovery.hpp"
#include "video/voice/manifest.hpp"

namespace reva::video::frames {

/// What the flow lends the sketch and assembly about one take.
struct SketchInputs {
  fs::path take;
  const script::Plan& plan;
  const Changes& changes;
  const lesson::LessonSource& lesson;
  const voice::Manifest& manifest;
  /// The words fingerprint of the approved script.
  std::string words;
  const tools::Toolchain& toolchain;
  Kit kit;
};

}  // namespace reva::video::frames
