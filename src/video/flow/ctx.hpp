#pragma once

#include <stop_token>

#include "video/flow/desk.hpp"
#include "video/flow/events.hpp"
#include "video/frames/studio.hpp"
#include "video/voice/voicing.hpp"

namespace reva::video::flow {

/// What every video flow operation is given; it borrows all of it for as long as it runs.
struct Ctx {
  Desk& state;
  const voice::Voice& voice;
  const frames::Studio& studio;
  Emit emit;
  /// The desk is quitting and waits for this work to end.
  std::stop_token stop;
};

}  // namespace reva::video::flow
