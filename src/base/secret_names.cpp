#include "base/secret_names.hpp"

#include <algorithm>
#include <utility>

#include "base/lists.hpp"

namespace reva::secret_names {
namespace {

/// The words people name a secret by.
constexpr std::string_view secret_words[] = {
    "key",        "token",    "secret", "password", "passwd",     "pass",         "pwd",
    "passphrase", "passcode", "pat",    "auth",     "credential", "authorization"};

/// Of those, the ones that text also gives ordinary things (a sort key, a first pass, a lexer's
/// token): alone they name a secret only where a setting is written (`key=…`), not in a field.
constexpr std::string_view common_words[] = {"key",  "pass", "token",     "secret",
                                             "auth", "pat",  "credential"};

/// The last words of a name that say where a secret lives or how it is used, not the secret.
constexpr std::string_view where_or_how[] = {
    "file",    "files",    "path",     "dir",     "folder",     "home",    "sock",     "socket",
    "id",      "ids",      "source",   "helper",  "url",        "uri",     "endpoint", "host",
    "port",    "type",     "kind",     "mode",    "method",     "scheme",  "timeout",  "ms",
    "seconds", "ttl",      "expiry",   "expires", "backend",    "service", "store",    "provider",
    "name",    "user",     "username", "length",  "size",       "version", "format",   "command",
    "enabled", "required", "limit",    "count",   "credentials"};

/// A secret's word that is written joined onto the word before it (`PGPASSWORD`, `authtoken`,
/// `MYSQLPWD`): none of them ends an ordinary word. `key` and `pass` do (`monkey`, `bypass`),
/// so they are split off only in the compounds below.
constexpr std::string_view joined_after[] = {"password", "passwd", "passphrase",
                                             "pwd",      "token",  "secret"};
constexpr std::string_view key_compounds[] = {"apikey", "accesskey", "secretkey", "privatekey",
                                              "authkey"};

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_alnum(char c) { return is_lower(c) || is_upper(c) || (c >= '0' && c <= '9'); }

/// The words as they are written apart.
std::vector<std::string> written_words(std::string_view name) {
  std::vector<std::string> words;
  bool fresh = true;
  for (std::size_t at = 0; at < name.size(); ++at) {
    const char c = name[at];
    if (!is_alnum(c)) {
      fresh = true;
      continue;
    }
    if (is_upper(c) && at > 0) {
      const bool after_small = is_lower(name[at - 1]);
      const bool ends_capitals =
          is_upper(name[at - 1]) && at + 1 < name.size() && is_lower(name[at + 1]);
      fresh |= after_small || ends_capitals;
    }
    if (std::exchange(fresh, false)) words.emplace_back();
    words.back() += static_cast<char>(is_upper(c) ? c | 0x20 : c);
  }
  return words;
}

/// `word` split where a secret's word is joined to another: `pgpassword` is `pg` and `password`,
/// `apikey` is `api` and `key`, `keyfile` is `key` and `file`.
std::vector<std::string> split_joined(const std::string& word) {
  const std::string_view whole{word};
  const auto apart = [&](std::size_t at) {
    return std::vector<std::string>{std::string{whole.substr(0, at)},
                                    std::string{whole.substr(at)}};
  };
  for (const auto joined : joined_after) {
    if (whole.size() > joined.size() && whole.ends_with(joined)) {
      return apart(whole.size() - joined.size());
    }
  }
  if (lists::contains(key_compounds, whole)) return apart(whole.size() - 3);
  for (const auto secret : secret_words) {
    if (whole.size() > secret.size() && whole.starts_with(secret) &&
        lists::contains(where_or_how, whole.substr(secret.size()))) {
      return apart(secret.size());
    }
  }
  return {word};
}

}  // namespace

std::vector<std::string> words(std::string_view name) {
  std::vector<std::string> found;
  for (const auto& word : written_words(name)) lists::append(found, split_joined(word));
  return found;
}

bool names_a_secret(std::string_view name) {
  const auto found = words(name);
  if (found.empty() || lists::contains(where_or_how, found.back())) return false;
  return std::ranges::any_of(
      found, [](const std::string& word) { return lists::contains(secret_words, word); });
}

bool names_a_secret_plainly(std::string_view name) {
  if (!names_a_secret(name)) return false;
  const auto found = words(name);
  return found.size() > 1 || !lists::contains(common_words, found.front());
}

bool names_a_mailbox(std::string_view before_colon) {
  static constexpr std::string_view schemes[] = {"mailto", "sip", "sips", "xmpp"};
  auto start = before_colon.size();
  while (start > 0 && is_alnum(before_colon[start - 1])) --start;
  if (start > 0 && std::string_view{"_-.+%"}.contains(before_colon[start - 1])) return false;
  std::string scheme{before_colon.substr(start)};
  for (auto& c : scheme) c = static_cast<char>(is_upper(c) ? c | 0x20 : c);
  return lists::contains(schemes, scheme);
}

}  // namespace reva::secret_names
