#pragma once

#include "storage/sqlite.hpp"
#include "support/sandbox.hpp"

namespace reva::test {

/// Runs one of the scripts in "data".
inline void load(Connection& db, std::string_view script) {
  db.run_script(files::read(source_folder() / "tests/storage/data" / script));
}

/// What a folder holds; nothing when there is no such folder.
inline std::vector<fs::path> files_in(const fs::path& folder) {
  std::error_code missing;
  return {fs::directory_iterator{folder, missing}, {}};
}

}  // namespace reva::test
