#include "platform/volumes.hpp"

#include "base/env.hpp"
#include "platform/host.hpp"
#include "system/processes/programs.hpp"

namespace reva::platform {
namespace {

std::vector<fs::path> mount_folders() {
  if (is_macos) return {"/Volumes"};
  const fs::path user = env::get("USER").value_or("");
  return {"/run/media" / user, "/media" / user, "/media", "/mnt"};
}

}  // namespace

std::vector<fs::path> volumes() {
  std::vector<fs::path> roots;
  for (const auto& folder : process::machine_places(mount_folders())) {
    for (const auto& name : files::names_in(folder)) roots.push_back(folder / name);
    // A drive that is mounted by hand often lies right there.
    if (folder == "/mnt") roots.push_back(folder);
  }
  return roots;
}

}  // namespace reva::platform
