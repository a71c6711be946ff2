/*
 * Keeps values in the macOS keychain by running the `security` program once per call. Reads and
 * deletions name the item in arguments, while a write sends its whole command on standard input,
 * so the value never shows in a process list.
 */
#include "base/crypto.hpp"
#include "base/error.hpp"
#include "base/unicode.hpp"
#include "platform/keyring.hpp"
#include "system/processes/process.hpp"

namespace reva::platform {
namespace {

constexpr int no_such_item_status = 44;
/// `security -i` reads a longer line as two commands.
constexpr std::size_t max_command_bytes = 4095;

process::Captured security(std::vector<std::string> args, std::optional<std::string> input = {}) {
  return process::run({"security", std::move(args)},
                      {.input = std::move(input), .limit = Keyring::time_limit});
}

class Keychain : public Keyring {
  std::optional<std::string> read(const Item& item) const override {
    auto found = security({"find-generic-password", "-a", item.account, "-s", item.service, "-w"});
    // A missing item, any other failure and invalid text all come back as nothing.
    if (!found.ok() || !unicode::is_valid(found.output)) return std::nullopt;
    return std::move(found.output);
  }

  void write(const Item& item, const std::string& value) const override {
    // In hex, no value can end its own quoting.
    const auto command = fmt::format("add-generic-password -U -a {} -s {} -X {}\n", item.account,
                                     item.service, crypto::hex(value));
    // Hex doubles the value: 2000 bytes become 4000 digits, which with 36 fixed characters leaves
    // 59 for account and service together.
    if (command.size() > max_command_bytes || !security({"-i"}, command).ok()) {
      throw Refusal("keychain write failed");
    }
  }

  void erase(const Item& item) const override {
    const auto done = security({"delete-generic-password", "-a", item.account, "-s", item.service});
    // An item that is already gone counts as deleted, so erasing twice succeeds.
    if (!done.ok() && done.status != no_such_item_status) throw Refusal("keychain delete failed");
  }
};

}  // namespace

const Keyring& macos_keychain() {
  static const Keychain keychain;
  return keychain;
}

}  // namespace reva::platform
