/*
 * Reads, stores and removes API keys. A lookup tries the system's keyring first and falls back on
 * a JSON file in the profile folder; a new value goes to the keyring alone, after which the file's
 * copy is taken out. What a lookup finds and what the keyring accepts is remembered, so that it
 * can be masked later. The profile folder is the one piece of state shared here, and the file is
 * left out of every step until it is set.
 */
#include "platform/keychain.hpp"

#include <mutex>

#include "base/credentials.hpp"
#include "base/guarded.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "base/product.hpp"
#include "base/scope_exit.hpp"
#include "base/secrets.hpp"
#include "base/text.hpp"
#include "platform/host.hpp"
#include "platform/keyring.hpp"

namespace reva::keychain {
namespace {

constexpr std::string_view earlier_service = "tambrel";
constexpr std::string_view profile_file = "secrets.json";

// Callers take a copy, so no lock is held during the slow file and keyring work that follows.
Guarded<std::optional<fs::path>> profile_dir;

const platform::Keyring& keyring() {
  // Both branches are compiled, but the discarded one needs nothing at link time, so the other
  // system's store need not be built.
  if constexpr (platform::is_macos) {
    return platform::macos_keychain();
  } else {
    return platform::secret_service();
  }
}

// Names both the keyring account and the entry in the profile file: "deepseek" becomes
// "deepseek_api_key". Another pattern would no longer find the keys already stored.
std::string entry_name(std::string_view name) { return fmt::format("{}_api_key", name); }

platform::Keyring::Item item(std::string_view service, std::string_view name) {
  return {std::string{service}, entry_name(name)};
}

// A blank value counts as none, so the search goes on to the next service. An exception ends the
// whole search, which spares a second wait on a keyring that has just failed.
std::optional<std::string> from_keyring(std::string_view name) {
  try {
    for (const auto service : {product::program, earlier_service}) {
      if (auto value = text::non_blank(keyring().read(item(service, name)))) return value;
    }
  } catch (const std::exception& failure) {
    log::debug("the keyring cannot be read: {}", failure.what());
  }
  return std::nullopt;
}

/// A kept value is masked in what comes in from outside; one that is an address keeps its secret
/// in its login, and the rest of it may be shown.
void remember_kept(std::string_view value) {
  if (value.contains("://")) {
    remember_login(value);
  } else {
    secrets::remember(value);
  }
}

void remove_profile_copy(std::string_view name) {
  const auto folder = profile_dir.copy();
  if (!folder) return;
  log::on_failure(log::Level::Warn, "could not remove a key from the profile file",
                  [&] { file_store::remove(*folder, name); });
}

}  // namespace

void set_profile_dir(fs::path folder) { profile_dir.replace(std::move(folder)); }

void prepare(EventSink& events) {
  if constexpr (!platform::is_macos) platform::prepare_secret_service();
  // The listener keeps a reference to `events`, which must therefore outlive every keyring call.
  // It runs with the asking state locked, so nothing it calls directly may ask `is_asking`.
  platform::on_keyring_asking(
      [&events](bool asking) { events.emit(keyring_asking, KeyringAsking{asking}); });
}

bool is_asking() { return platform::is_keyring_asking(); }

std::optional<std::string> get_secret(std::string_view name) {
  auto value = from_keyring(name);
  if (!value) {
    const auto folder = profile_dir.copy();
    if (folder) value = file_store::get(*folder, name);
  }
  if (value) remember_kept(*value);
  return value;
}

void set_secret(std::string_view name, std::string_view value) {
  if (text::is_blank(value)) {
    // The copy goes even when the keyring refuses, but the refusal is still the outcome.
    const ScopeExit remove_copy{[&] { remove_profile_copy(name); }};
    return keyring().erase(item(product::program, name));
  }
  // The write comes first because it may throw: the copy in the profile file then stays and can
  // still be read.
  keyring().write(item(product::program, name), text::trimmed(value));
  // Only a value kept is one the desk will hand on; a refused one is no secret of the desk's.
  remember_kept(text::trimmed(value));
  remove_profile_copy(name);
}

StoreKind store_kind() {
  const auto folder = profile_dir.copy();
  // One entry left in the file is enough for this answer, even when other keys are in the keyring.
  if (folder && !file_store::load(*folder).empty()) return StoreKind::ProfileFile;
  return platform::is_macos ? StoreKind::Keychain : StoreKind::SecretService;
}

namespace file_store {

std::map<std::string, std::string> load(const fs::path& folder) {
  try {
    return json::read<std::map<std::string, std::string>>(files::read(folder / profile_file));
  } catch (const std::exception&) {
    return {};
  }
}

std::optional<std::string> get(const fs::path& folder, std::string_view name) {
  // A missing entry is added to the temporary map as an empty string, which then counts as no key;
  // the file is not touched.
  return text::non_blank(load(folder)[entry_name(name)]);
}

void remove(const fs::path& folder, std::string_view name) {
  // Reading, changing and writing back must be one step. With keys A and B in the file, two
  // removals at once could each write back the key that the other took out.
  static std::mutex rewriting;
  const std::lock_guard held{rewriting};
  auto entries = load(folder);
  if (entries.erase(entry_name(name)) == 0) return;
  if (entries.empty()) return files::remove(folder / profile_file);
  files::write_whole(folder / profile_file, json::pretty(entries), files::owner_only);
}

}  // namespace file_store
}  // namespace reva::keychain
