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
/// load something (src, srcset, href and the like), a refresh, an `<iframe srcdoc>`, CSS
/// `url()`, `image-set()` and `@import` (however a function's name is escaped), and the
/// strings of its scripts. A value that hides its address behind character references or CSS
/// escapes counts as one.
std::vector<std::string> remote_references(std::string_view markup);

/// The strings of a script that name a server beyond the page ("https://…", "ws://…", "//…",
/// "stun:…", "turn:…"), as the script reads them. A script that builds an address as it runs is not
/// found here; the browser's rules hold it all the same.
std::vector<std::string> script_references(std::string_view code);

/// The first address that a page, style sheet, drawing or script in the folder names outside
/// it, with the file, or nothing.
struct RemoteReference {
  fs::path file;
  std::string url;
};
std::optional<RemoteReference> first_remote_reference(const fs::path& folder);

}  // namespace reva::video::frames
