#pragma once

#include <optional>

#include "base/files.hpp"

namespace reva::platform {

/// Refuses with "no HOME" when there is none.
fs::path home_folder();
/// The running program, where it lay when this was first asked.
const fs::path& program_path();

/// Where applications keep their data on this system, each in a folder named by its identifier.
fs::path application_data_root();
/// The desk's own data folder.
fs::path data_folder();
/// Whether `path` lies inside `folder` (or is it), taking both as they are written.
bool is_within(const fs::path& folder, const fs::path& path);
/// The path as the learner reads it, the home folder written "~":
/// "~/Documents/Vellacord Reva/lessons/German".
std::string shown_path(const fs::path& path);

/// The user's documents folder: "Documents" in the home folder on macOS, the XDG user folder
/// elsewhere, or "Documents" in the home folder where it exists and no user folder is named.
/// Nothing when there is none.
std::optional<fs::path> documents_folder();

}  // namespace reva::platform
