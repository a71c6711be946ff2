#pragma once

#include <optional>
#include <string>
#include <vector>

#include "video/frames/content.hpp"
#include "video/hyperframes/check.hpp"

/// What the desk adds around HyperFrames' check of a sketch: the moments and caption band it looks
/// at, and whether each drawn diagram can be read at the size its frame gives it.
namespace reva::video::frames {

/// The moments argument, then the caption-zone argument.
std::vector<std::string> check_options(const std::vector<FrameTime>& times);
/// Blocking findings timed inside the frame.
std::size_t errors_in(const std::vector<hyperframes::Finding>& findings, const FrameTime& time);
/// Every drawn diagram whose SVG reads.
Plates plates(const fs::path& project);
std::optional<std::string> plate_note(const fs::path& project, const std::string& frame_id,
                                      bool words, bool other_template);
std::vector<hyperframes::Finding> unreadable(const fs::path& project, const script::Plan& plan,
                                             const std::vector<FrameTime>& times);
hyperframes::CheckReport with_unreadable(hyperframes::CheckReport report,
                                         const std::vector<hyperframes::Finding>& findings);
/// Whether any of the frame's lines shows words on screen.
bool shows_words(const script::Plan& plan, const script::Frame& frame);

}  // namespace reva::video::frames
