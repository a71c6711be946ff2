#pragma once

#include "video/assemble/filing.hpp"
#include "video/frames/inputs.hpp"

/// The final render: the draft's project rendered for delivery, its poster, the copies filed with
/// the lesson's downloads and the take's record of the finished video.
namespace reva::video::assemble {

/// Throws `Failed`. A filing that fails is kept in the record; the video still counts as finished.
Finished finish(const frames::SketchInputs& inputs, const Shelf& shelf, const FreshPath& fresh,
                const agents::job::StopReceiver& stop, const agents::job::Sink& sink,
                const Reporter& progress);

/// The first frame of `out/final.mp4` as `out/poster.jpg`; throws `Failed`.
void poster(const fs::path& take, const tools::Toolchain& toolchain,
            const agents::job::StopReceiver& stop, const agents::job::Sink& sink);

}  // namespace reva::video::assemble
