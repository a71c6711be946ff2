#include "platform/opener.hpp"

#include "base/error.hpp"
#include "platform/folders.hpp"
#include "platform/host.hpp"
#include "system/child.hpp"

namespace reva::platform {
namespace {

constexpr auto opener = is_macos ? "open" : "xdg-open";

/// Absolute, so that no name can pass for an option or an address.
fs::path existing(const fs::path& path) {
  std::error_code failure;
  auto found = fs::canonical(path, failure);
  if (failure) throw OsError(failure);
  return found;
}

}  // namespace

void open_url(const std::string& url) { process::start_detached({opener, {url}}); }

void open_path(const fs::path& path) { process::start_detached({opener, {existing(path)}}); }

void reveal(const fs::path& path, std::chrono::milliseconds patience) {
  const auto file = existing(path);
  const auto folder = file.parent_path();
  const process::Command command =
      is_macos ? process::Command{opener, {"-R", file}} : process::Command{opener, {folder}};
  const auto nothing_shows = [&] {
    return Refusal("No file manager is there to show it. The file is in {}.", shown_path(folder));
  };
  try {
    process::Child child{command, {}};
    // An opener that has nothing to show the folder with ends at once, and with a failure; one
    // that shows it may go on for as long as the file manager.
    const auto ended = child.wait_for(patience);
    child.release();
    if (ended && *ended != 0) throw nothing_shows();
  } catch (const process::Error&) {
    throw nothing_shows();
  }
}

}  // namespace reva::platform
