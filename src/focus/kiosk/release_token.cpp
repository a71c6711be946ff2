/*
 * Returns the first release file found, looking in the home folder, then the temporary folder,
 * then each volume.
 */
#include "focus/kiosk/release_token.hpp"

#include "base/env.hpp"
#include "system/processes/programs.hpp"

namespace reva::kiosk {
namespace {

std::optional<fs::path> token_in(const fs::path& folder) {
  for (const auto* name : {"vellacord-unlock", "kvt-unlock"}) {
    if (auto token = folder / name; files::exists(token)) return token;
  }
  return std::nullopt;
}

std::optional<fs::path> token_on(const fs::path& volume) {
  // The folders are searched before the root itself, and only one level down.
  for (const auto& name : files::names_in(volume)) {
    if (auto token = token_in(volume / name)) return token;
  }
  return token_in(volume);
}

}  // namespace

// The default argument is evaluated at each call, so the volumes are asked for anew every time the
// watcher checks.
std::optional<fs::path> release_token(const std::vector<fs::path>& volumes) {
  if (auto token = process::home_folder().and_then(token_in)) return token;
  if (auto token = token_in(env::get("TMPDIR").value_or("/tmp"))) return token;
  for (const auto& volume : volumes) {
    if (auto token = token_on(volume)) return token;
  }
  return std::nullopt;
}

}  // namespace reva::kiosk
