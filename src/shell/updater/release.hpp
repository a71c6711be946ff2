#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "base/files.hpp"
#include "system/http.hpp"

/// Releases as tools/release publishes them: a manifest, and for each platform the program itself
/// with an Ed25519 signature.
namespace reva::updater {

/// Where updates come from and go. Without a key there are none.
struct Source {
  std::string origin;
  /// The Base64 text of the key's two-line file.
  std::string public_key;
  /// The file that an update replaces.
  fs::path program;
};

struct Release {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> date;
  std::string url;
  std::string signature;
};

/// Where updates are looked for, as the environment may replace it; empty for none.
std::string update_origin(const Source& source);
/// Whether the build can find and check an update: it has an address and a key.
bool updates_itself(const Source& source);

/// As the manifest names this system, such as "linux-x86_64".
std::string platform_name();

/// Whether one semantic version comes after another. Refuses a text that is none.
bool is_newer(std::string_view version, std::string_view than);

/// The published release, if it is newer than the running desk.
std::optional<Release> find_newer(const Source& source, const std::stop_token& stop);

using OnProgress =
    std::function<void(std::uint64_t downloaded, std::optional<std::uint64_t> total)>;
std::string download(const Release& release, const OnProgress& on_progress,
                     const std::stop_token& stop);

/// Replaces the program, in one step and only if the signature holds.
void verify_and_install(const Source& source, const Release& release, std::string_view program);

}  // namespace reva::updater
