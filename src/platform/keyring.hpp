#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace reva::platform {

/// The system's store of passwords. Every call ends within `time_limit`, however the store behaves,
/// unless the store asks the learner in a window of its own, as for the password of a new keyring
/// at a desktop's first log-in: the call then waits for the learner up to `asking_limit`, and says
/// so through `keyring_asking`. A failure is an exception.
class Keyring {
 public:
  struct Item {
    std::string service;
    std::string account;
  };

  static constexpr std::chrono::seconds time_limit{10};
  static constexpr std::chrono::minutes asking_limit{5};

  virtual ~Keyring() = default;

  virtual std::optional<std::string> read(const Item& item) const = 0;
  /// Adds or replaces. The value never passes through an argument or the environment.
  virtual void write(const Item& item, const std::string& value) const = 0;
  /// An item that is not there, even for want of a store, is already erased.
  virtual void erase(const Item& item) const = 0;
};

/// Where a store says that a call of its waits for the learner, and that it no longer does. Set
/// once, at start-up, before any call.
void on_keyring_asking(std::function<void(bool asking)> listener);
/// For the stores: the learner is asked, or no longer.
void keyring_asking(bool asking);
/// Whether a call is waiting for the learner now.
bool is_keyring_asking();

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
