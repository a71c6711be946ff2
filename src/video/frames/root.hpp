#pragma once

#include <string>
#include <vector>

#include "video/frames/inputs.hpp"
#include "video/frames/timing.hpp"

/// The composition root with its narration on track 2 and a caption per voiced line on track 3.
namespace reva::video::frames {

/// Rewrites `project/index.html`, with or without the layers; throws `Refusal`.
void write_index(const SketchInputs& inputs, bool with_layers);
std::string layers(const script::VideoScript& script, const std::vector<FrameTime>& times,
                   double seconds);
/// A caption's words cut into balanced rows.
std::vector<std::string> caption_lines(const std::vector<std::string>& words, std::size_t rows);
/// The SHA-256 of the script's compact JSON: what approving the script fixes.
std::string words_of(const script::VideoScript& script);

}  // namespace reva::video::frames
