#pragma once

#include <optional>
#include <vector>

#include "video/hyperframes/runs.hpp"

namespace reva::video::hyperframes {

struct Snapshots {
  /// One absolute path per moment asked for, in its order.
  std::vector<fs::path> stills;
  std::optional<fs::path> contact_sheet;
  std::uint64_t elapsed_ms = 0;
};

/// Stills of the composition at the moments, into `output`, or none when it captured none;
/// throws `Failed`, also when it captured fewer than asked for.
Snapshots snapshot(const fs::path& project, const std::vector<double>& moments,
                   const fs::path& output, const agents::job::StopReceiver& stop,
                   const agents::job::Sink& sink, const tools::Toolchain& toolchain);

}  // namespace reva::video::hyperframes
