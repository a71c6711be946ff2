#pragma once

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
/// The user's documents folder: "Documents" in the home folder on macOS, the XDG user folder
/// elsewhere. Nothing when the system names none.
std::optional<fs::path> documents_folder();

}  // namespace reva::platform
