#include "research/search_settings.hpp"

#include "base/credentials.hpp"
#include "base/error.hpp"
#include "base/log.hpp"
#include "base/scope_exit.hpp"
#include "base/secrets.hpp"
#include "base/text.hpp"
#include "platform/keychain.hpp"
#include "research/addresses.hpp"
#include "research/client.hpp"
#include "storage/config.hpp"
#include "storage/setting_values.hpp"
#include "system/url.hpp"

namespace reva::search {
namespace {

bool names_a_provider(std::string_view name) { return parse_provider(name).has_value(); }

const db::Setting provider_setting{"search_provider", db::Archived::Carried, names_a_provider};
const db::Setting address_setting{"searxng_url", db::Archived::Carried, db::values::line};
constexpr std::string_view brave_account = "brave_api_key";
constexpr std::string_view tavily_account = "tavily_api_key";
/// The SearXNG address with its user part (`user:password@`), which the study database keeps
/// without it.
constexpr std::string_view searxng_account = "searxng_login";
constexpr std::size_t max_key_bytes = 4096;
constexpr std::chrono::seconds probe_timeout{3};

/// The address as the desk stores it: trimmed, its scheme in lower case as a scheme is read in
/// any case, without the slashes that end it, and the default where it is blank.
std::string normalize_base(std::string_view address) {
  std::string base{research::without_trailing_slashes(text::trim(address))};
  if (base.empty()) return std::string{default_searxng_url};
  const auto scheme_end = base.find("://");
  if (scheme_end != std::string::npos) {
    base.replace(0, scheme_end, text::ascii_lower(std::string_view{base}.substr(0, scheme_end)));
  }
  return base;
}

/// Whether the host of an address with no user part has a colon that no port libcurl reads
/// follows.
bool has_broken_port(std::string_view address) {
  auto authority = address.substr(address.find("://") + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  const auto host_end = authority.starts_with('[') ? authority.find(']') : 0;
  if (host_end == std::string_view::npos) return false;
  const auto colon = authority.find(':', host_end);
  if (colon == std::string_view::npos) return false;
  const auto port = authority.substr(colon + 1);
  return !port.empty() && !text::parse<std::uint16_t>(port);
}

/// The address without its user part (`user:password@`), and that part, where the mask finds it.
std::pair<std::string, std::optional<std::string>> split_user(std::string address) {
  const auto scheme_end = address.find("://");
  if (scheme_end == std::string::npos) return {std::move(address), std::nullopt};
  const auto start = scheme_end + 3;
  const auto at = login_end(std::string_view{address}.substr(start));
  if (!at) return {std::move(address), std::nullopt};
  auto user = address.substr(start, *at);
  return {address.erase(start, *at + 1), std::move(user)};
}

std::pair<std::string, std::optional<std::string>> checked(std::string_view searxng_url) {
  auto address = normalize_base(searxng_url);
  if (!research::is_web_address(address)) {
    throw Refusal("The SearXNG address must start with http:// or https://.");
  }
  // What libcurl reads is what is asked; where it reads none, or another login than the mask
  // finds, the address is refused whole, and nothing of it is shown.
  auto split = split_user(address);
  const auto read = http::Url::parse(address);
  const auto bare = http::Url::parse(split.first);
  if (!read || !bare || !read->same_origin(*bare) || bare->has_credentials) {
    if (split.second) {
      throw Refusal(
          "The SearXNG address is not one the desk can read. Write a #, /, ? or @ in its "
          "password as %23, %2F, %3F or %40.");
    }
    if (has_broken_port(address)) {
      throw Refusal(
          "The SearXNG address has no port the desk can read after the colon of its host: write "
          "a number from 1 to 65535, as in http://127.0.0.1:8899.");
    }
    throw Refusal("The SearXNG address is not one the desk can read.");
  }
  return split;
}

std::string with_user(std::string address, std::string_view user) {
  return address.insert(address.find("://") + 3, std::string{user} + "@");
}

std::string setting(Connection& db, std::string_view key) {
  try {
    return db::get_config(db, key).value_or("");
  } catch (const db::DbError&) {
    return {};
  }
}

SearchConfig with_keys(SearchConfig config) {
  // The login goes only with the address it was given for, never to one an archive brought.
  if (auto login = keychain::get_secret(searxng_account);
      login && split_user(*login).first == config.searxng_url) {
    config.searxng_url = std::move(*login);
  }
  config.brave_key = keychain::get_secret(brave_account);
  config.tavily_key = keychain::get_secret(tavily_account);
  return config;
}

/// Whether the user part of an address stored with one, by an earlier desk or from an archive,
/// is now in the keyring; where no keyring takes it, it stays where it was.
bool moved_to_keyring(const std::string& stored) {
  if (!split_user(stored).second) return false;
  try {
    keychain::set_secret(searxng_account, stored);
    return true;
  } catch (const std::exception& failure) {
    log::warn("the web search address keeps its password in the study data: {}", failure.what());
    return false;
  }
}

/// The login's bytes go from the file at once: the page that held them is written with its freed
/// room zeroed, and the log of writes is put into the file and emptied, where they would otherwise
/// wait for a checkpoint.
void forget_user_part(Connection& db, const std::string& stored) {
  const bool secure = db.one<bool>("PRAGMA secure_delete");
  db.run_script("PRAGMA secure_delete = ON");
  const ScopeExit restore{[&] {
    if (!secure) db.run_script("PRAGMA secure_delete = OFF");
  }};
  {
    Transaction write{db};
    if (normalize_base(setting(db, address_setting)) == stored) {
      db::set_config(db, address_setting, split_user(stored).first);
    }
    write.commit();
  }
  db::empty_write_log(db);
}

/// Where the secret of a user part begins: after the colon of `learner:password`, or at the start
/// of one that is a token alone. As `mask_address` shows it.
std::size_t secret_start(std::string_view user) {
  const auto colon = user.find(':');
  return colon == std::string_view::npos ? 0 : colon + 1;
}

/// The user part `typed`, where its secret is the mask the settings show (`learner:***`, `***`),
/// with the secret of the stored one: an address edited around the mask keeps its password, and
/// the mask is never taken for one.
std::string unmasked(const std::string& typed, const std::optional<std::string>& stored) {
  const auto start = secret_start(typed);
  if (std::string_view{typed}.substr(start) != secrets::masked) return typed;
  if (!stored || (secret_start(*stored) == 0) != (start == 0)) {
    throw Refusal(
        "The SearXNG address holds *** where its password goes, and the desk keeps none to put "
        "there: write the password itself.");
  }
  return typed.substr(0, start) + stored->substr(secret_start(*stored));
}

/// Any answer of the health page settles it; the front page is tried only when none comes.
bool is_answering(const std::string& base, const std::stop_token& stop) {
  const auto healthy = research::probe(base + "/healthz", probe_timeout, stop);
  return healthy ? *healthy : research::probe(base, probe_timeout, stop).value_or(false);
}

}  // namespace

SearchConfig stored_settings(Connection& db) {
  return {.searxng_url = normalize_base(setting(db, address_setting)),
          .provider = parse_provider(setting(db, provider_setting)).value_or(Provider::None)};
}

std::optional<Provider> parse_provider(std::string_view name) {
  const auto word = text::ascii_lower(text::trim(name));
  return word.empty() || word == "off" ? Provider::None : enums::parse<Provider>(word);
}

SearchConfig load(db::Database& database) {
  // Let go of the database before the keyring is asked.
  auto stored = stored_settings(database.lock());
  if (moved_to_keyring(stored.searxng_url)) forget_user_part(database.lock(), stored.searxng_url);
  return with_keys(std::move(stored));
}

SearchConfig load(Connection& db) {
  auto stored = stored_settings(db);
  if (moved_to_keyring(stored.searxng_url)) forget_user_part(db, stored.searxng_url);
  return with_keys(std::move(stored));
}

std::string keep_credentials(std::string_view searxng_url, std::string_view current_url) {
  auto [address, user] = checked(searxng_url);
  if (user) user = unmasked(*user, split_user(std::string{current_url}).second);
  if (user) {
    keychain::set_secret(searxng_account, with_user(address, *user));
  } else if (keychain::get_secret(searxng_account)) {
    keychain::set_secret(searxng_account, "");
  }
  return address;
}

void save(Connection& db, Provider provider, std::string_view searxng_url) {
  const auto address = checked(searxng_url).first;
  Transaction write{db};
  db::set_config(db, provider_setting, enums::name(provider));
  db::set_config(db, address_setting, address);
  write.commit();
}

void set_key(Provider provider, std::string_view key) {
  if (provider != Provider::Brave && provider != Provider::Tavily) {
    throw Refusal("This search provider does not use a key.");
  }
  if (key.size() > max_key_bytes || text::has_control(key)) {
    throw Refusal("That does not look like an API key.");
  }
  keychain::set_secret(provider == Provider::Brave ? brave_account : tavily_account, key);
}

Availability availability(const SearchConfig& config, const std::stop_token& stop) {
  switch (config.provider) {
    case Provider::None:
      return {false, "Web search is off. Lessons use only the curriculum's own sources."};
    case Provider::Brave:
      if (!config.brave_key) return {false, std::string{no_brave_key}};
      return {true, "Brave Search key is set."};
    case Provider::Tavily:
      if (!config.tavily_key) return {false, std::string{no_tavily_key}};
      return {true, "Tavily key is set."};
    case Provider::Searxng:
      if (is_answering(config.searxng_url, stop)) {
        return {true, "SearXNG is answering at " + mask_address(config.searxng_url)};
      }
      return {
          false,
          fmt::format(
              "SearXNG is not answering at {}. Start it, or point the desk at a running instance.",
              mask_address(config.searxng_url))};
  }
  std::unreachable();
}

}  // namespace reva::search
