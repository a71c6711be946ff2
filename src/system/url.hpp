#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace reva::http {

/// An absolute http or https address.
struct Url {
  static std::optional<Url> parse(std::string_view text);

  bool is_loopback() const;
  /// Whether the host is written as an IPv4 or IPv6 address rather than a name.
  bool is_address_literal() const;
  /// Without an IPv6 address's brackets.
  std::string bare_host() const;
  bool same_origin(const Url& other) const;

  std::string scheme;
  /// Lower case; an IPv6 address keeps its brackets.
  std::string host;
  /// The scheme's own port unless another is written.
  std::uint16_t port = 0;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
  bool has_credentials = false;
};

/// Escapes all but letters, digits and "-._~".
std::string percent_encode(std::string_view text);
/// A "%" that starts no escape stays as it is.
std::string percent_decode(std::string_view text);
/// "q=two+words&n=3"
std::string form_encode(
    std::initializer_list<std::pair<std::string_view, std::string_view>> fields);

}  // namespace reva::http
