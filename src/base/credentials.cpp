#include "base/credentials.hpp"

#include <array>
#include <optional>

#include "base/text.hpp"

namespace reva {
namespace {

constexpr std::string_view masked = "***";

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

/// Where libcurl ends an address's authority, and so its user part; in running text, a space or a
/// control byte ends it too, as libcurl takes none in an address. Quotes, backslashes and
/// brackets belong to a password as they stand.
bool ends_authority(char c) {
  return static_cast<unsigned char>(c) <= ' ' || c == '\x7f' || c == '/' || c == '?' || c == '#';
}

/// A user part with its password masked: libcurl takes the user to the first `:`, the password
/// to the `@`. A user part alone may be a token, so it goes whole.
std::string masked_user(std::string_view user) {
  const auto colon = user.find(':');
  if (colon == std::string_view::npos) return std::string{masked};
  return std::string{user.substr(0, colon + 1)} + std::string{masked};
}

/// The user parts of addresses, with a scheme (`scheme://user:pass@host`) or without one
/// (`user:pass@host`), masked as libcurl reads them. libcurl's user part ends at the first `@`;
/// a raw `@` after it makes the address one that other readers end at the last, so the mask
/// reaches the last `@` of the authority.
std::string mask_user_parts(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text.substr(at, 3) == "://") {
      auto end = at + 3;
      while (end < text.size() && !ends_authority(text[end])) ++end;
      const auto user_end = text.substr(at + 3, end - at - 3).rfind('@');
      out += "://";
      if (user_end != std::string_view::npos) {
        out += masked_user(text.substr(at + 3, user_end));
        out += '@';
        at += 3 + user_end + 1;
      } else {
        at += 3;
      }
      continue;
    }
    if (text[at] == '@') {
      auto start = out.size();
      while (start > 0 && !ends_authority(out[start - 1])) --start;
      const auto word = std::string_view{out}.substr(start);
      const auto colon = word.find(':');
      // `user@host` without a password or a scheme is an e-mail address or a login, not a secret.
      if (colon != std::string_view::npos) {
        out.resize(start + colon + 1);
        out += masked;
      }
    }
    out += text[at++];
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

std::string mask_credentials(std::string_view text) { return mask_settings(mask_user_parts(text)); }

}  // namespace reva
