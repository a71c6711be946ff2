#include "platform/opener.hpp"

#include "base/error.hpp"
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

void reveal(const fs::path& path) {
  if (!is_macos) return open_path(existing(path).parent_path());
  process::start_detached({opener, {"-R", existing(path)}});
}

}  // namespace reva::platform
