#pragma once

#include <string>
#include <string_view>

#include "video/frames/content.hpp"
#include "video/frames/kit.hpp"

/// The page of one frame, with its chrome and chapter rail, and the composition root that places
/// every frame page on the time line.
namespace reva::video::frames {

/// Throws `Refusal`.
std::string frame_html(const Templates& templates, const FrameContext& context, std::size_t index,
                       const Plates& plates);
/// `layers` is extra markup for the root: the narration and captions, or nothing.
std::string index_html(const Templates& templates, const FrameContext& context,
                       std::string_view layers);

}  // namespace reva::video::frames
