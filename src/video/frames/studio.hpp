#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "base/files.hpp"
#include "video/frames/kit.hpp"
#include "video/tools/discovery.hpp"

namespace reva::video::frames {

/// What the video stages need of the desk around them.
class Studio {
 public:
  virtual ~Studio() = default;
  /// The video tools, or the sentence that says what is missing.
  virtual std::variant<tools::Toolchain, std::string> toolchain() const = 0;
  /// The template kit, or the sentence that says the install lacks it.
  virtual std::variant<Kit, std::string> kit() const = 0;
  /// The folder a finished video of the class is filed in.
  virtual fs::path shelf(std::string_view class_name) const = 0;
};

/// The video tools a template take runs: HyperFrames on Node with the headless shell to sketch its
/// frames, FFmpeg and its ffprobe to assemble them; or the sentence that says what is missing and
/// where to install it.
std::variant<tools::Toolchain, std::string> take_tools(const Studio& studio);

}  // namespace reva::video::frames
