#pragma once

#include "base/files.hpp"

namespace reva::platform {

/// Where applications keep their data on this system, each in a folder named by its identifier.
fs::path application_data_root();
/// The desk's own data folder.
fs::path data_folder();

}  // namespace reva::platform
