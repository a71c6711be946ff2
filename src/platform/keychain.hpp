#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/enums.hpp"
#include "base/events.hpp"
#include "base/files.hpp"

/// API keys by name ("deepseek", "brave_api_key"). They live in the system's keyring, never in the
/// study database. Any call may wait for the keyring, so hold no lock around one.
namespace reva::keychain {

enum class StoreKind { Keychain, CredentialManager, SecretService, ProfileFile };
BOOST_DESCRIBE_ENUM(StoreKind, Keychain, CredentialManager, SecretService, ProfileFile)
constexpr Spelling spelling(StoreKind) { return Spelling::Kebab; }

/// Until start-up has said where the profile lies, nothing touches the profile file.
void set_profile_dir(fs::path folder);
/// Whether the keyring waits for the learner, who types its password in a window of its own.
struct KeyringAsking {
  bool asking = false;
};
BOOST_DESCRIBE_STRUCT(KeyringAsking, (), (asking))

/// Sent when the keyring starts to ask the learner, and when it stops.
inline constexpr Event<KeyringAsking> keyring_asking{"keyring:asking"};

/// Called on the window thread before any other thread reads or writes a key. `keyring_asking`
/// goes to `events`.
void prepare(EventSink& events);
/// Whether the keyring waits for the learner now.
bool is_asking();

/// From the keyring, under the desk's name or the earlier product's, else from the profile file.
/// Never fails: whatever goes wrong reads as no key.
std::optional<std::string> get_secret(std::string_view name);
/// Stores the trimmed value in the keyring; a blank one removes the key.
void set_secret(std::string_view name, std::string_view value);
StoreKind store_kind();

/// "secrets.json" in the profile folder. The desk reads it and takes keys out, but puts none in.
namespace file_store {

/// Values by entry name; none when the file is missing or malformed.
std::map<std::string, std::string> load(const fs::path& folder);
std::optional<std::string> get(const fs::path& folder, std::string_view name);
/// Leaves the file alone unless it can be read and holds this key.
void remove(const fs::path& folder, std::string_view name);

}  // namespace file_store
}  // namespace reva::keychain
