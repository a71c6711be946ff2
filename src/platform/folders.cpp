#include "platform/folders.hpp"

#include <dlfcn.h>

#include "base/env.hpp"
#include "base/error.hpp"
#include "base/product.hpp"
#include "platform/host.hpp"

namespace reva::platform {

fs::path home_folder() {
  const fs::path home = env::get("HOME").value_or("");
  if (home.empty()) throw Refusal("no HOME");
  return home;
}

const fs::path& program_path() {
  static const fs::path path = []() -> fs::path {
    std::error_code failure;
    if (auto linked = fs::read_symlink("/proc/self/exe", failure); !failure) return linked;
    if (Dl_info image; ::dladdr(&product::name, &image) != 0) {
      if (auto loaded = fs::canonical(image.dli_fname, failure); !failure) return loaded;
    }
    return "/Applications/Vellacord Reva.app/Contents/MacOS/vellacord-desk";
  }();
  return path;
}

std::optional<fs::path> resource_folder() {
  const auto folder = program_path().parent_path();
  if (folder.empty()) return std::nullopt;
  if (folder.filename() == "MacOS" && folder.parent_path().filename() == "Contents") {
    return folder.parent_path() / "Resources";
  }
  return folder / "resources";
}

fs::path application_data_root() {
  const fs::path chosen = env::get("XDG_DATA_HOME").value_or("");
  if (!is_macos && chosen.is_absolute()) return chosen;
  const fs::path home = env::get("HOME").value_or("");
  if (home.empty()) throw Refusal("app data dir resolvable: HOME is not set");
  return home / (is_macos ? "Library/Application Support" : ".local/share");
}

fs::path data_folder() { return application_data_root() / product::identifier; }

}  // namespace reva::platform
