#include "base/secret_names.hpp"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

#include <sys/stat.h>

#include "base/lists.hpp"
#include "base/secrets.hpp"
#include "base/text.hpp"

namespace reva::secret_names {
namespace {

/// The words people name a secret by. Each also stands with digits after it (`PASSWORD2`) and as
/// a plural (`API_KEYS`).
constexpr std::string_view secret_words[] = {"key",        "token",         "secret", "password",
                                             "passwd",     "pass",          "pwd",    "pw",
                                             "passphrase", "passcode",      "pat",    "auth",
                                             "credential", "authorization", "cookie", "webhook"};

/// Of those, the ones that text also gives ordinary things (a sort key, a first pass, a lexer's
/// token): alone they name a secret only where a setting is written (`key=…`), not in a field.
constexpr std::string_view common_words[] = {"key",  "pass", "token",     "secret",
                                             "auth", "pat",  "credential"};

/// The words after a secret's word that say where it lives or how it is used, not the secret.
constexpr std::string_view where_or_how[] = {
    "file",    "files",      "path",     "dir",     "folder",  "home",    "sock",     "socket",
    "id",      "ids",        "source",   "helper",  "url",     "uri",     "endpoint", "host",
    "port",    "type",       "kind",     "mode",    "method",  "scheme",  "timeout",  "ms",
    "seconds", "ttl",        "expiry",   "expires", "backend", "service", "store",    "provider",
    "name",    "user",       "username", "length",  "size",    "version", "format",   "command",
    "enabled", "required",   "limit",    "count",   "budget",  "env",     "var",      "variable",
    "domain",  "credentials"};

/// What a secret's word may be joined to when the secret itself is meant (`TOKENVALUE`).
constexpr std::string_view held_as[] = {"value", "values", "string", "text"};

/// A name that begins so turns something on or off (`--no-auth`, `SKIP_AUTH`): it holds no secret.
constexpr std::string_view switch_words[] = {"no",      "skip", "disable", "enable",
                                             "without", "with", "ignore"};

/// The kinds of key that are no secret (`--sort-key`, `PRIMARY_KEY`, `public_key`).
constexpr std::string_view ordinary_keys[] = {"sort",      "primary", "foreign", "public",
                                              "partition", "cache",   "index",   "shortcut"};

/// Words that count tokens of text, not tokens of a login (`max_tokens`, `budget_tokens`).
constexpr std::string_view token_counts[] = {
    "max",    "min",        "maximum", "minimum",   "num",      "total",  "input",
    "output", "completion", "prompt",  "reasoning", "thinking", "cached", "budget"};

/// A secret's word that is written joined onto the word before it (`PGPASSWORD`, `authtoken`,
/// `MYSQLPWD`): none of them ends an ordinary word.
constexpr std::string_view joined_after[] = {"password", "passwd", "passphrase",
                                             "pwd",      "token",  "secret"};
/// `key` ends ordinary words too, which are never split: any other word ends in a key that is
/// joined on (`SSHKEY`, `OPENAIKEY`, `apikey`).
constexpr std::string_view ordinary_words_ending_key[] = {
    "monkey", "donkey", "turkey", "hockey", "whiskey", "jockey", "lackey", "hotkey", "turnkey"};

/// The words that name a password, which may be digits alone, as a key or a token never is.
constexpr std::string_view password_words[] = {"password", "passwd",   "pass",      "pwd",
                                               "pw",       "passcode", "passphrase"};

/// Words that a switch is given.
constexpr std::string_view switch_values[] = {"true", "false", "yes", "no", "on", "off"};

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_lower(c) || is_upper(c) || is_digit(c); }

/// `word` without the digits that end it: `password2` is a password.
std::string_view undigited(std::string_view word) {
  return word.substr(0, word.find_last_not_of("0123456789") + 1);
}

/// `word` as it stands and, where it ends in an `s`, without it: `keys`, `tokens`.
std::vector<std::string_view> and_singular(std::string_view word) {
  if (word.size() < 2 || !word.ends_with('s')) return {word};
  return {word, word.substr(0, word.size() - 1)};
}

/// The secret's word that `word` is, with any digits or plural: `key` for `keys2`.
std::optional<std::string_view> secret_word(std::string_view word) {
  word = undigited(word);
  if (lists::contains(where_or_how, word)) return std::nullopt;
  for (const auto form : and_singular(word)) {
    if (const auto found = std::ranges::find(secret_words, form); found != std::end(secret_words)) {
      return *found;
    }
  }
  return std::nullopt;
}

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

/// Where in `stem` a secret's word joined onto another begins: `pgpassword` at `password`,
/// `sshkeys` at `keys`.
std::optional<std::size_t> joined_secret(std::string_view stem) {
  for (const auto form : and_singular(stem)) {
    for (const auto joined : joined_after) {
      if (form.size() > joined.size() && form.ends_with(joined)) return form.size() - joined.size();
    }
    if (form.size() > 4 && form.ends_with("key") &&
        !lists::contains(ordinary_words_ending_key, form)) {
      return form.size() - 3;
    }
  }
  return std::nullopt;
}

/// `word` split where a secret's word is joined to another: `pgpassword` is `pg` and `password`,
/// `apikey2` is `api` and `key2`, `keyfile` is `key` and `file`, `tokenvalue` is `token` and
/// `value`.
std::vector<std::string> split_joined(const std::string& word) {
  const std::string_view whole{word};
  const auto apart = [&](std::size_t at) {
    return std::vector<std::string>{std::string{whole.substr(0, at)},
                                    std::string{whole.substr(at)}};
  };
  const auto stem = undigited(whole);
  if (const auto at = joined_secret(stem)) return apart(*at);
  for (const auto secret : secret_words) {
    const auto rest = stem.substr(std::min(secret.size(), stem.size()));
    if (stem.size() > secret.size() && stem.starts_with(secret) &&
        (lists::contains(where_or_how, rest) || lists::contains(held_as, rest))) {
      return apart(secret.size());
    }
  }
  return {word};
}

/// Whether the secret's word at `at` in `found` names something ordinary by the words before it:
/// a sort key, the most tokens an answer may have.
bool ordinary_use(const std::vector<std::string>& found, std::size_t at, std::string_view secret) {
  const auto before = std::span{found}.first(at);
  if (secret == "key") return at > 0 && lists::contains(ordinary_keys, before.back());
  if (secret == "token") {
    return std::ranges::any_of(
        before, [](const std::string& word) { return lists::contains(token_counts, word); });
  }
  return false;
}

/// Whether a word after the secret's word says where it lives or how it is used. A webhook's
/// address is itself the secret.
bool says_where_or_how(std::span<const std::string> after, std::string_view secret) {
  return std::ranges::any_of(after, [&](const std::string& word) {
    if (secret == "webhook" && lists::one_of(word, {"url", "uri"})) return false;
    return lists::contains(where_or_how, undigited(word));
  });
}

/// Whether `value` is a number text quotes: a count, a size, a port, not a long run of digits.
bool is_number(std::string_view value) {
  if (value.starts_with('-') || value.starts_with('+')) value.remove_prefix(1);
  const auto point = value.find('.');
  const auto whole = value.substr(0, point);
  const auto fraction = point == std::string_view::npos ? "" : value.substr(point + 1);
  const auto digits = [](std::string_view part) { return std::ranges::all_of(part, is_digit); };
  return !whole.empty() && digits(whole) && digits(fraction) &&
         (point == std::string_view::npos || !fraction.empty()) &&
         whole.size() + fraction.size() <= secrets::longest_number_digits;
}

/// Whether `value` is the name of a variable (`OPENAI_API_KEY`) or a reference to one (`$HOME`,
/// `${API_KEY}`), as a setting names the variable that holds a secret.
bool names_a_variable(std::string_view value) {
  if (value.starts_with("${") && value.ends_with('}')) value = value.substr(2, value.size() - 3);
  const bool referred = value.starts_with('$');
  if (referred) value.remove_prefix(1);
  const auto name_byte = [&](char c) {
    return is_upper(c) || is_digit(c) || c == '_' || (referred && is_lower(c));
  };
  if (value.empty() || is_digit(value.front()) || !std::ranges::all_of(value, name_byte)) {
    return false;
  }
  // A word of capitals alone may be a key; a name of words joined is not.
  return referred || (value.contains('_') && !value.starts_with('_') && !value.ends_with('_'));
}

/// Whether a part of a path reads as a name: no capital after a small letter or a digit, as a
/// random key has (`K7MDENG`, `bPxRfiCY`), and none of the bytes of encoded keys but a name's.
bool name_like(std::string_view part) {
  for (std::size_t at = 0; at < part.size(); ++at) {
    const char c = part[at];
    if (!is_alnum(c) && !std::string_view{"._-~@, "}.contains(c)) return false;
    if (is_upper(c) && at > 0 && (is_lower(part[at - 1]) || is_digit(part[at - 1]))) return false;
  }
  return true;
}

/// Whether `value` is the path of a folder or a file: one that exists, one relative to the home
/// or the working folder (`~/notes`, `./notes`), or an absolute one whose parts read as names.
bool is_path(std::string_view value) {
  if (std::ranges::any_of(value, [](char c) { return static_cast<unsigned char>(c) < ' '; })) {
    return false;
  }
  if (lists::one_of(value, {"~", ".", ".."}) || value.starts_with("~/") ||
      value.starts_with("./") || value.starts_with("../")) {
    return true;
  }
  if (!value.starts_with('/')) return false;
  struct stat status {};
  if (::lstat(std::string{value}.c_str(), &status) == 0) return true;
  return std::ranges::all_of(text::split(value.substr(1), "/"), name_like);
}

/// The word of the last of `name`'s words that names the secret it holds, if one does.
std::optional<std::string_view> secret_named(std::string_view name) {
  const auto found = words(name);
  if (found.empty() || lists::contains(switch_words, found.front())) return std::nullopt;
  for (auto at = found.size(); at-- > 0;) {
    const auto secret = secret_word(found[at]);
    if (!secret || ordinary_use(found, at, *secret)) continue;
    if (says_where_or_how(std::span{found}.subspan(at + 1), *secret)) return std::nullopt;
    return secret;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> words(std::string_view name) {
  std::vector<std::string> found;
  for (const auto& word : written_words(name)) lists::append(found, split_joined(word));
  return found;
}

bool names_a_secret(std::string_view name) { return secret_named(name).has_value(); }

bool names_a_secret_plainly(std::string_view name) {
  if (!names_a_secret(name)) return false;
  const auto found = words(name);
  return found.size() > 1 ||
         !lists::contains(common_words, secret_word(found.front()).value_or(""));
}

bool holds_a_secret(std::string_view name, std::string_view value) {
  const auto secret = secret_named(name);
  value = text::trim(value);
  if (!secret || value.empty() || names_a_variable(value) || is_path(value) ||
      lists::contains(switch_values, text::ascii_lower(value))) {
    return false;
  }
  // A password or a passcode may be digits alone; a key or a token of a count is a count.
  return !is_number(value) || lists::contains(password_words, *secret);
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
