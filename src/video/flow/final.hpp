#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "video/assemble/filing.hpp"
#include "video/flow/ctx.hpp"
#include "video/flow/row.hpp"
#include "video/flow/view.hpp"

/// What the assembly and the final render need of the studio, where a finished video is filed,
/// and the learner's request for the final render at the preview.
namespace reva::video::flow {

struct StudioTools {
  tools::Toolchain toolchain;
  frames::Kit kit;
};

/// The video tools with FFmpeg and ffprobe, and the template kit; or what is missing.
std::variant<StudioTools, std::string> studio_ready(const frames::Studio& studio);

/// The class's lessons folder and the stem the finished video's copies are named from.
assemble::Shelf shelf(Ctx& ctx, const Row& row);

/// Claims a take waiting at its preview for its final render; the caller then runs the loop.
/// Throws `Refusal` and changes nothing when the take can't be rendered now.
VideoJob render_final(Ctx& ctx, std::string_view id);

}  // namespace reva::video::flow
