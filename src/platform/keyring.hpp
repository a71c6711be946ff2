#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace reva::platform {

/// The system's store of passwords. Every call ends within `time_limit`, however the store behaves,
/// and a failure is an exception.
class Keyring {
 public:
  struct Item {
    std::string service;
    std::string account;
  };

  static constexpr std::chrono::seconds time_limit{10};

  virtual ~Keyring() = default;

  virtual std::optional<std::string> read(const Item& item) const = 0;
  /// Adds or replaces. The value never passes through an argument or the environment.
  virtual void write(const Item& item, const std::string& value) const = 0;
  /// An item that is not there, even for want of a store, is already erased.
  virtual void erase(const Item& item) const = 0;
};

/// The macOS keychain, through the `security` tool.
const Keyring& macos_keychain();
/// The Secret Service of a Linux desktop, through libsecret. Not built on macOS.
const Keyring& secret_service();
/// Registers the GLib types that the Secret Service's calls have in common with the window
/// toolkit. GLib can deadlock when one thread registers such a type while another makes a class
/// that needs it, as the toolkit does while it makes its first web view: so the window thread calls
/// this before any other thread may use the keyring. Not built on macOS.
void prepare_secret_service();

}  // namespace reva::platform
