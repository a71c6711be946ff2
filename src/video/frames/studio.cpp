/*
 * Passes on the studio's answer, but replaces a toolchain lacking `ffmpeg` or `ffprobe` with the
 * sentence that asks for FFmpeg.
 */
#include "video/frames/studio.hpp"

#include "video/assemble/guards.hpp"

namespace reva::video::frames {

std::variant<tools::Toolchain, std::string> take_tools(const Studio& studio) {
  auto toolchain = studio.toolchain();
  const auto* found = std::get_if<tools::Toolchain>(&toolchain);
  if (found && (!found->ffmpeg || !found->ffprobe)) return std::string(assemble::needs_ffmpeg);
  return toolchain;
}

}  // namespace reva::video::frames
