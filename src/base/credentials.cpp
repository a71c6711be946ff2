#include "base/credentials.hpp"

#include <array>
#include <optional>

#include "base/text.hpp"

namespace reva {
namespace {

constexpr std::string_view masked = "***";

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

/// `segment` with its login masked. `segment` is what follows an address's `://` to the end of
/// its word or the next `://`, or with no scheme (`learner:pw@host`) a word up to a `://`. The
/// user goes to the first `:`, and the password after it; a user part alone may be a token, so
/// after a scheme it goes whole, and without one it is a login (`git@host`).
std::string masked_segment(std::string_view segment, bool after_scheme) {
  const auto at = login_end(segment);
  const auto colon = at ? segment.substr(0, *at).find(':') : std::string_view::npos;
  const bool password = colon != std::string_view::npos;
  std::optional<std::size_t> secret;
  if (password) {
    secret = colon + 1;
  } else if (at && after_scheme) {
    secret = 0;
  }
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

/// Where the address that `word` ends with goes on over the words after it: where its password
/// began and no `@` of its word ended it, it may hold a space, and so runs to the last `@` before
/// the line or the next address begins (`http://learner:pass word@proxy`). Gives the end of the
/// word that holds that `@`, or `word_end`.
std::size_t address_end(std::string_view text, std::size_t at, std::size_t word_end) {
  const auto word = text.substr(at, word_end - at);
  const auto scheme = word.rfind("://");
  if (scheme == std::string_view::npos) return word_end;
  const auto segment = word.substr(scheme + 3);
  if (login_end(segment) || !broken_port(segment)) return word_end;
  auto rest = text.substr(word_end);
  rest = rest.substr(0, rest.find_first_of("\n\r"));
  rest = rest.substr(0, rest.find("://"));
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

std::string mask_credentials(std::string_view text) { return mask_settings(mask_user_parts(text)); }

}  // namespace reva
