#pragma once

#include <string>

#include "research/pins.hpp"
#include "research/pyenv/installer.hpp"
#include "research/searxng/home.hpp"

namespace reva::searxng {

/// Puts the pinned commit's runtime files into the home's source folder, with git if there is one.
/// New files are fetched beside the old and take their place only once they are checked.
bool fetch_source(pyenv::Installer& installer, const Home& home, const research::Pins& pins);

/// What `find * -type f | LC_ALL=C sort | xargs sha256sum | sha256sum` prints in the folder.
/// A tree that holds a link is refused.
std::string tree_digest(const fs::path& folder);

}  // namespace reva::searxng
