#pragma once

#include <string>

namespace reva::research {

/// The exact outside code that the desk is willing to download and run. Set in cmake/Pins.cmake.
struct Pins {
  static Pins built_in();

  std::string uv_version;
  /// As uv's releases name this machine, such as "x86_64-unknown-linux-gnu".
  std::string uv_target;
  std::string uv_sha256;
  std::string searxng_commit;
  /// What `searxng::tree_digest` gives for that commit.
  std::string searxng_tree_sha256;
  std::string vibevoice_commit;
  /// Of the zip archive of that commit.
  std::string vibevoice_zip_sha256;
};

}  // namespace reva::research
