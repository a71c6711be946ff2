#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.hpp"

/// A video is made offline: what a frame page, a style sheet or a drawing names that a browser
/// would fetch from beyond the take's folder.
namespace reva::video::frames {

/// The addresses in HTML, CSS or SVG text that lead outside its folder: in the attributes that
/// load something (src, srcset, href and the like) and in CSS `url()` and `@import`. A value that
/// hides its address behind character references or CSS escapes counts as one.
std::vector<std::string> remote_references(std::string_view markup);

/// The first address that a page, style sheet or drawing in the folder names outside it, with
/// the file, or nothing.
struct RemoteReference {
  fs::path file;
  std::string url;
};
std::optional<RemoteReference> first_remote_reference(const fs::path& folder);

}  // namespace reva::video::frames
