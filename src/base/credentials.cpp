#include "base/credentials.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "base/incoming.hpp"
#include "base/secret_names.hpp"
#include "base/secrets.hpp"
#include "base/text.hpp"

namespace reva {
namespace {

using secrets::masked;

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

/// Where a word of running text ends: a space or a control byte, which no address holds.
bool ends_word(char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7f'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }

/// Whether the text after a colon is a port, `8080`, rather than the start of a password: digits
/// that nothing of a password follows.
bool is_port(std::string_view after_colon) {
  std::size_t at = 0;
  while (at < after_colon.size() && is_digit(after_colon[at])) ++at;
  if (at > 5 || (at == 5 && after_colon.substr(0, 5) > "65535")) return false;
  return at == after_colon.size() || (!is_alnum(after_colon[at]) && after_colon[at] != '%');
}

/// The colon of `host` (`proxy:3128`) that a port does not follow: where a password went on,
/// its `@` cut off (`#` begins a comment in some settings files).
std::optional<std::size_t> broken_port(std::string_view host) {
  const auto authority = host.substr(0, host.find_first_of("/?#"));
  const auto host_end = authority.starts_with('[') ? authority.find(']') : 0;
  if (host_end == std::string_view::npos) return std::nullopt;
  const auto colon = authority.find(':', host_end);
  if (colon == std::string_view::npos || is_port(host.substr(colon + 1))) return std::nullopt;
  return colon;
}

/// Where the secret of the login in `segment` begins, and the `@` that ends it. `segment` is what
/// follows an address's `://`, or with no scheme (`learner:pw@host`) a word. The user goes to the
/// first `:`, and the password after it; a user part alone may be a token, so after a scheme it
/// goes whole, and without one it is a login (`git@host`).
struct LoginSecret {
  std::optional<std::size_t> start;
  std::optional<std::size_t> at;
  bool password = false;
};

LoginSecret login_secret(std::string_view segment, bool after_scheme) {
  LoginSecret found{.at = login_end(segment)};
  const auto colon = found.at ? segment.substr(0, *found.at).find(':') : std::string_view::npos;
  // `mailto:learner@example.com` names a mailbox: what leads its colon is a scheme, not a user.
  if (!after_scheme && colon != std::string_view::npos &&
      secret_names::names_a_mailbox(segment.substr(0, colon))) {
    return {};
  }
  found.password = colon != std::string_view::npos;
  if (found.password) {
    found.start = colon + 1;
  } else if (found.at && after_scheme) {
    found.start = 0;
  }
  return found;
}

/// `segment` with its login masked: what follows an address's `://` to the end of its word or the
/// next `://`, or with no scheme a word up to a `://`.
std::string masked_segment(std::string_view segment, bool after_scheme) {
  const auto [secret, at, password] = login_secret(segment, after_scheme);
  // A host whose colon no port follows may hold the rest of a password that has lost its `@`.
  const auto host_at = at ? *at + 1 : 0;
  const auto broken =
      password || (after_scheme && !at) ? broken_port(segment.substr(host_at)) : std::nullopt;
  if (!broken) {
    if (!secret) return std::string{segment};
    return std::string{segment.substr(0, *secret)} + std::string{masked} +
           std::string{segment.substr(*at)};
  }
  // All to the end goes, but the punctuation of the sentence or the quote around the address.
  const auto from = secret.value_or(host_at + *broken + 1);
  const auto kept = segment.find_last_not_of(".,;:!)]}>'\"");
  const auto end = kept == std::string_view::npos || kept < from ? segment.size() : kept + 1;
  return std::string{segment.substr(0, from)} + std::string{masked} +
         std::string{segment.substr(end)};
}

/// The logins of addresses in one word of running text.
std::string masked_word(std::string_view word) {
  std::string out;
  bool after_scheme = false;
  while (true) {
    const auto scheme = word.find("://");
    out += masked_segment(word.substr(0, scheme), after_scheme);
    if (scheme == std::string_view::npos) return out;
    out += "://";
    word.remove_prefix(scheme + 3);
    after_scheme = true;
  }
}

/// The quote that opens the address whose `://` is at `scheme` in `word`, if one does.
std::optional<char> opening_quote(std::string_view word, std::size_t scheme) {
  auto start = scheme;
  while (start > 0 && (is_alnum(word[start - 1]) || word[start - 1] == '+' ||
                       word[start - 1] == '-' || word[start - 1] == '.')) {
    --start;
  }
  if (start == 0 || (word[start - 1] != '"' && word[start - 1] != '\'')) return std::nullopt;
  return word[start - 1];
}

/// Where `quote` closes an address in `text`: before a space, the end or a sentence's punctuation.
std::size_t closing_quote(std::string_view text, std::optional<char> quote) {
  if (!quote) return text.size();
  for (auto at = text.find(*quote); at != std::string_view::npos; at = text.find(*quote, at + 1)) {
    if (at + 1 == text.size() || ends_word(text[at + 1]) ||
        std::string_view{",;)]}"}.contains(text[at + 1])) {
      return at;
    }
  }
  return text.size();
}

/// What a word holds after its address's host: nothing, or the punctuation around it.
bool only_punctuation(std::string_view text) {
  return text.find_first_not_of(".,;:!)]}>'\"") == std::string_view::npos;
}

/// Whether `authority` (`host:port`, to the end of its word) names a host for certain: an
/// address, a name with a dot, "localhost". A bare word followed by nothing else may instead be a
/// piece of a login that a space cut (`learner:1234 5678@proxy`, `learner:a@b Wr0ngPw@proxy`).
bool names_a_host(std::string_view authority) {
  const auto host_end = authority.find_first_of(":/?#");
  if (host_end != std::string_view::npos && authority[host_end] != ':') return true;
  const auto host = authority.substr(0, host_end);
  if (host_end != std::string_view::npos) {
    const auto port = authority.substr(host_end + 1);
    const auto digits = port.find_first_not_of("0123456789");
    if (!only_punctuation(port.substr(std::min(digits, port.size())))) return true;
  }
  if (host.empty()) return false;
  return host.starts_with('[') || host.contains('.') || text::ascii_lower(host) == "localhost";
}

/// Where the address that `word` ends with goes on over the words after it: a space in its login
/// ends no word of it for certain, so where its `@` has not ended the login yet, or the host after
/// it is a bare word, it runs to the last `@` before the line, the next address or the quote that
/// closes it (`http://learner:pass word@proxy`). Gives the end of the word that holds that `@`, or
/// `word_end`.
std::size_t address_end(std::string_view text, std::size_t at, std::size_t word_end) {
  const auto word = text.substr(at, word_end - at);
  const auto scheme = word.rfind("://");
  if (scheme == std::string_view::npos) return word_end;
  const auto quote = opening_quote(word, scheme);
  const auto segment = word.substr(scheme + 3);
  if (closing_quote(segment, quote) < segment.size()) return word_end;
  const auto login = login_end(segment);
  const bool open = login
                        ? !names_a_host(segment.substr(*login + 1))
                        : broken_port(segment) || (segment.contains(':') && !names_a_host(segment));
  if (!open) return word_end;
  auto rest = text.substr(word_end);
  rest = rest.substr(0, rest.find_first_of("\n\r"));
  rest = rest.substr(0, rest.find("://"));
  rest = rest.substr(0, closing_quote(rest, quote));
  const auto last_at = login_end(rest);
  if (!last_at) return word_end;
  auto end = word_end + *last_at;
  while (end < text.size() && !ends_word(text[end])) ++end;
  return end;
}

/// The user parts of addresses, with a scheme (`scheme://user:pass@host`) or without one
/// (`user:pass@host`), masked.
std::string mask_user_parts(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    auto end = at;
    while (end < text.size() && !ends_word(text[end])) ++end;
    end = address_end(text, at, end);
    out += masked_word(text.substr(at, end - at));
    while (end < text.size() && ends_word(text[end])) out += text[end++];
    at = end;
  }
  return out;
}

bool word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

/// Where the value of the secret setting named at `at` begins, after its `=` or `:`.
std::optional<std::size_t> setting_value(std::string_view text, std::size_t at,
                                         std::size_t key_size) {
  auto next = at + key_size;
  if (next < text.size() && word_char(text[next])) return std::nullopt;
  if (next < text.size() && (text[next] == '"' || text[next] == '\'')) ++next;
  while (next < text.size() && space(text[next]) && text[next] != '\n') ++next;
  if (next >= text.size() || (text[next] != '=' && text[next] != ':')) return std::nullopt;
  ++next;
  while (next < text.size() && space(text[next]) && text[next] != '\n') ++next;
  return next;
}

/// Whether a secret setting's name begins at `at`: after a byte that is not part of a name, or
/// after the prefix of npm's environment variables (`npm_config__auth`).
bool setting_starts(std::string_view lowered, std::size_t at) {
  static constexpr std::string_view environment = "npm_config_";
  return at == 0 || !word_char(lowered[at - 1]) ||
         (at >= environment.size() &&
          lowered.substr(at - environment.size(), environment.size()) == environment &&
          (at == environment.size() || !word_char(lowered[at - environment.size() - 1])));
}

/// The values of npm's secret settings masked: `_authToken = "…"`, `//host/:_password=…`,
/// `npm_config__auth=…`.
std::string mask_settings(std::string_view text) {
  static constexpr std::array<std::string_view, 3> keys{"_authtoken", "_auth", "_password"};
  const auto lowered = text::ascii_lower(text);
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::optional<std::size_t> value;
    if (text[at] == '_' && setting_starts(lowered, at)) {
      for (const auto key : keys) {
        if (std::string_view{lowered}.substr(at, key.size()) != key) continue;
        value = setting_value(text, at, key.size());
        break;
      }
    }
    if (!value) {
      out += text[at++];
      continue;
    }
    out += text.substr(at, *value - at);
    at = *value;
    const bool quoted = at < text.size() && (text[at] == '"' || text[at] == '\'');
    const char quote = quoted ? text[at] : '\0';
    if (quoted) out += text[at++];
    auto end = at;
    while (end < text.size() && (quoted ? text[end] != quote
                                        : !space(text[end]) && text[end] != ',' &&
                                              text[end] != ';' && text[end] != ')')) {
      if (quoted && text[end] == '\\' && end + 1 < text.size()) ++end;
      ++end;
    }
    if (end > at) out += masked;
    at = end;
  }
  return out;
}

}  // namespace

std::optional<std::size_t> login_end(std::string_view address) {
  // The last `@`, whether or not a reader would take the address: a password may hold a `/`, `?`,
  // `#` or `@` of its own. One that begins a path's part (`/@scope`) is a package's.
  for (auto at = address.rfind('@'); at != std::string_view::npos;
       at = at == 0 ? std::string_view::npos : address.rfind('@', at - 1)) {
    if (at == 0 || address[at - 1] != '/') return at;
  }
  return std::nullopt;
}

namespace incoming {

// A password is found by a reading that needs no parser to succeed, so that an address that no
// reader takes still shows none: all to the last `@` of the address (`login_end`), and where the
// address holds no `@`, what follows the host's colon unless it is a port (`http://learner:***`).
// A space may be part of a password: where the `@` of its word leaves a bare word for a host, or
// none follows, the login runs on to the last `@` of the line before the quote that closes it.
std::string report(std::string_view text) { return mask_settings(mask_user_parts(work(text))); }

}  // namespace incoming

std::string mask_address(std::string_view address) {
  const auto scheme = address.find("://");
  const auto start = scheme == std::string_view::npos ? 0 : scheme + 3;
  const auto [secret, at, password] = login_secret(address.substr(start), start > 0);
  if (!secret) return incoming::report(address);
  return incoming::report(fmt::format("{}{}{}", address.substr(0, start + *secret), masked,
                                      address.substr(start + *at)));
}

namespace {

/// Remembers a secret's value and, as a scheme's word may lead it (`Bearer sk-…`, `Basic
/// bGVhcm5lcjpwdw==`), what follows its first blank.
void remember_secret(std::string_view value) {
  value = text::trim(value);
  secrets::remember(value);
  if (const auto space = value.find(' '); space != std::string_view::npos) {
    secrets::remember(text::trim(value.substr(space + 1)));
  }
}

void remember_if_secret(std::string_view name, std::string_view value) {
  if (secret_names::holds_a_secret(name, value)) remember_secret(value);
}

bool one_word(std::string_view word) {
  return !word.empty() && word.find_first_of(" \t\n") == std::string_view::npos;
}

/// Whether `word`, written after a single dash, is a long option's name (`-print`, `-profile`)
/// rather than a letter and the value joined to it.
bool long_option_name(std::string_view word) {
  return std::ranges::all_of(word, [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
}

bool port(std::string_view word) {
  return !word.empty() && word.size() <= 5 && std::ranges::all_of(word, is_digit);
}

/// A header handed as an option's value, `Authorization: Bearer …`.
void remember_header_line(std::string_view line) {
  if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    remember_handed_header(text::trim(line.substr(0, colon)), line.substr(colon + 1));
  }
}

}  // namespace

void remember_handed_variable(std::string_view name, std::string_view value) {
  if (value.empty()) return;
  remember_if_secret(name, value);
  if (value.contains("://") || value.contains('@')) remember_login(value);
}

void remember_handed_arguments(const std::vector<std::string>& arguments,
                               std::optional<std::size_t> text_at) {
  // An option's value, where it is given apart from the option: not another option, nor the text
  // the program is asked to read.
  const auto next = [&](std::size_t at) -> std::optional<std::string_view> {
    if (at + 1 >= arguments.size() || text_at == at + 1 || arguments[at + 1].starts_with('-')) {
      return std::nullopt;
    }
    return arguments[at + 1];
  };
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    if (text_at == at) continue;
    const std::string_view word = arguments[at];
    const auto dashes = std::min<std::size_t>(word.find_first_not_of('-'), 2);
    const auto option = word.substr(std::min(dashes, word.size()));
    const auto equals = option.find('=');
    const auto name = option.substr(0, equals);
    const auto joined =
        equals == std::string_view::npos ? std::nullopt : std::optional{option.substr(equals + 1)};
    if (dashes > 0 && (name == "header" || (dashes == 1 && name == "H"))) {
      if (const auto line = joined ? joined : next(at)) remember_header_line(*line);
      if (!joined && next(at)) ++at;
    } else if (joined && one_word(name) && secret_names::names_a_secret(name)) {
      remember_if_secret(name, *joined);
    } else if (dashes == 1 && option == "k") {
      // `-k sk-…`: a key.
      if (const auto value = next(at)) remember_if_secret("key", *value);
      if (next(at)) ++at;
    } else if (dashes == 1 && option.size() > 1 && option.starts_with('p') && !joined &&
               !long_option_name(option) && !port(option.substr(1))) {
      // `-pV`: a password joined to its letter; `-p2222` is a port.
      remember_if_secret("password", option.substr(1));
    } else if (dashes > 0 && !joined && one_word(option) && secret_names::names_a_secret(option) &&
               next(at)) {
      remember_if_secret(option, arguments[++at]);
    }
    // One word that is an address; a prompt, which is many, may quote addresses of its own.
    if (one_word(word) && (word.contains("://") || word.contains('@'))) {
      remember_login(joined.value_or(word));
    }
  }
}

void remember_handed_header(std::string_view name, std::string_view value) {
  remember_if_secret(name, value);
}

void remember_login(std::string_view address) {
  const auto scheme = address.find("://");
  const auto start = scheme == std::string_view::npos ? 0 : scheme + 3;
  const auto [secret, at, password] = login_secret(address.substr(start), start > 0);
  if (secret) secrets::remember(address.substr(start + *secret, *at - *secret));
}

}  // namespace reva
