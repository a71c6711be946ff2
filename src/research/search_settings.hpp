#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "research/search.hpp"
#include "storage/sqlite.hpp"

namespace reva::search {

/// In any case; "off" and the empty text are `None`.
std::optional<Provider> parse_provider(std::string_view name);

/// The settings in force. Whatever is missing or unreadable takes its default. It takes the
/// database unlocked, so as not to hold it while the keyring answers. A password stored in the
/// SearXNG address, as an earlier desk or an archive stored it, moves to the keyring.
SearchConfig load(db::Database& database);
/// The same, for a caller that has the database to itself.
SearchConfig load(Connection& db);
/// The stored settings as they are read, without the keys and the login the keyring holds.
SearchConfig stored_settings(Connection& db);
/// The SearXNG address to save, checked, with its user part moved to the keyring (or the stored
/// one removed when it has none). An address given with the mask that the settings show in place
/// of its password (`learner:***@`), as shown or edited, keeps the password of the one in use; with
/// none to keep, it is refused.
std::string keep_credentials(std::string_view searxng_url, std::string_view current_url);
/// Stores the address without any user part in it.
void save(Connection& db, Provider provider, std::string_view searxng_url);
/// A blank key removes the stored one.
void set_key(Provider provider, std::string_view key);

struct Availability {
  bool available = false;
  /// One sentence for the learner.
  std::string why;
};

/// Whether searching can be expected to work. A key is not tried against its service.
Availability availability(const SearchConfig& config, const std::stop_token& stop);

}  // namespace reva::search
