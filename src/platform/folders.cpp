/*
 * Works out where the program, its data and the user's documents lie, from the environment, the
 * running image and the user folders' listing. Without HOME the data root can be refused, whereas
 * documents_folder gives nothing and shown_path keeps the full path. On macOS the XDG variables
 * are passed over.
 */
#include "platform/folders.hpp"

#include <sstream>

#include <dlfcn.h>

#include "base/env.hpp"
#include "base/error.hpp"
#include "base/product.hpp"
#include "base/unicode.hpp"
#include "platform/host.hpp"

namespace reva::platform {

fs::path home_folder() {
  const fs::path home = env::get("HOME").value_or("");
  if (home.empty()) throw Refusal("no HOME");
  return home;
}

const fs::path& program_path() {
  // Worked out on the first call and kept for the life of the process.
  static const fs::path path = []() -> fs::path {
    std::error_code failure;
    if (auto linked = fs::read_symlink("/proc/self/exe", failure); !failure) return linked;
    // Reached where /proc is absent, as on macOS. It asks the loader which image holds a symbol of
    // the program itself.
    if (Dl_info image; ::dladdr(&product::name, &image) != 0) {
      if (auto loaded = fs::canonical(image.dli_fname, failure); !failure) return loaded;
    }
    return "/Applications/Vellacord Reva.app/Contents/MacOS/vellacord-desk";
  }();
  return path;
}

fs::path application_data_root() {
  const fs::path chosen = env::get("XDG_DATA_HOME").value_or("");
  // A relative value is ignored. An absolute one is enough by itself, even with HOME unset.
  if (!is_macos && chosen.is_absolute()) return chosen;
  const fs::path home = env::get("HOME").value_or("");
  if (home.empty()) throw Refusal("app data dir resolvable: HOME is not set");
  return home / (is_macos ? "Library/Application Support" : ".local/share");
}

fs::path data_folder() { return application_data_root() / product::identifier; }

bool is_within(const fs::path& folder, const fs::path& path) {
  // Compares the text of the paths without touching the disk. The folder itself gives "." and
  // counts as within; "/a/bc" against "/a/b" gives "../bc" and does not.
  const auto rest = path.lexically_relative(folder);
  return !rest.empty() && *rest.begin() != "..";
}

std::string shown_path(const fs::path& path) {
  const fs::path home = env::get("HOME").value_or("");
  std::error_code unresolved;
  const auto seen = [&](const fs::path& either) {
    return fs::weakly_canonical(either, unresolved);
  };
  // Both sides are resolved, so a home reached through a symbolic link still matches. With the
  // home /home/u, /home/u/notes/a.md is shown as ~/notes/a.md.
  const auto resolved = seen(path);
  const auto home_resolved = home.is_absolute() ? seen(home) : fs::path{};
  if (unresolved || home_resolved.empty() || !is_within(home_resolved, resolved)) {
    return unicode::lossy(path.string());
  }
  return unicode::lossy((fs::path{"~"} / resolved.lexically_relative(home_resolved)).string());
}

namespace {

/// A value of the user folders' file: "$HOME/Documents" or an absolute path, in double quotes.
std::optional<fs::path> user_folder(std::string value, const fs::path& home) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  // The leading slash must go: joining home with the absolute "/Documents" would drop home and
  // leave "/Documents".
  if (value.starts_with("$HOME")) return home / fs::path(value.substr(5)).relative_path();
  if (fs::path(value).is_absolute()) return value;
  return std::nullopt;
}

std::optional<fs::path> xdg_documents(const fs::path& home) {
  if (fs::path named = env::get("XDG_DOCUMENTS_DIR").value_or(""); named.is_absolute()) {
    return named;
  }
  fs::path config = env::get("XDG_CONFIG_HOME").value_or("");
  if (!config.is_absolute()) config = home / ".config";
  const auto listing = files::try_read(config / "user-dirs.dirs");
  if (!listing) return std::nullopt;
  std::istringstream lines{*listing};
  constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
  for (std::string line; std::getline(lines, line);) {
    // The first line with the key decides, even when its value is unusable.
    if (line.starts_with(key)) return user_folder(line.substr(key.size()), home);
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> documents_folder() {
  const fs::path home = env::get("HOME").value_or("");
  if (home.empty()) return std::nullopt;
  if (is_macos) return home / "Documents";
  if (auto named = xdg_documents(home)) return named;
  // As the desktop's own user folders have it when nothing names one.
  std::error_code unreadable;
  // Only this guess is checked for existence; a folder named by the settings is returned as it
  // stands.
  if (fs::is_directory(home / "Documents", unreadable)) return home / "Documents";
  return std::nullopt;
}

}  // namespace reva::platform
