#include "platform/folders.hpp"

#include "base/env.hpp"
#include "base/error.hpp"
#include "base/product.hpp"
#include "platform/host.hpp"

namespace reva::platform {

fs::path application_data_root() {
  const fs::path chosen = env::get("XDG_DATA_HOME").value_or("");
  if (!is_macos && chosen.is_absolute()) return chosen;
  const fs::path home = env::get("HOME").value_or("");
  if (home.empty()) throw Refusal("app data dir resolvable: HOME is not set");
  return home / (is_macos ? "Library/Application Support" : ".local/share");
}

fs::path data_folder() { return application_data_root() / product::identifier; }

}  // namespace reva::platform
