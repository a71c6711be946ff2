#include "base/credentials.hpp"

#include <array>
#include <optional>

#include "base/text.hpp"

namespace reva {
namespace {

constexpr std::string_view masked = "***";

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

/// Where an address's host part ends, as an address reader takes it.
bool ends_authority(char c) {
  return space(c) || std::string_view{"/?#\"'<>\\"}.find(c) != std::string_view::npos;
}

/// Where a word that may be `user:password` begins, looking back from its `@`.
bool ends_word(char c) {
  return space(c) || std::string_view{"\"'<>()[]{},;=/\\`"}.find(c) != std::string_view::npos;
}

/// A user part with its password masked; a user part alone may be a token, so it goes whole.
std::string masked_user(std::string_view user) {
  const auto colon = user.find(':');
  if (colon == std::string_view::npos) return std::string{masked};
  return std::string{user.substr(0, colon + 1)} + std::string{masked};
}

/// The user parts of addresses, with a scheme (`scheme://user:pass@host`) or without one
/// (`user:pass@host`), masked.
std::string mask_user_parts(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text.substr(at, 3) == "://") {
      auto end = at + 3;
      while (end < text.size() && !ends_authority(text[end])) ++end;
      const auto user_end = text.substr(at + 3, end - at - 3).rfind('@');
      out += "://";
      if (user_end != std::string_view::npos && user_end > 0) {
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
      while (start > 0 && !ends_word(out[start - 1])) --start;
      const auto word = std::string_view{out}.substr(start);
      const auto colon = word.find(':');
      // `user@host` without a password or a scheme is an e-mail address or a login, not a secret.
      if (colon != std::string_view::npos && colon > 0) {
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

/// The values of npm's secret settings masked: `_authToken = "…"`, `//host/:_password=…`.
std::string mask_settings(std::string_view text) {
  static constexpr std::array<std::string_view, 3> keys{"_authtoken", "_auth", "_password"};
  const auto lowered = text::ascii_lower(text);
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::optional<std::size_t> value;
    if (text[at] == '_' && (at == 0 || !word_char(text[at - 1]))) {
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
