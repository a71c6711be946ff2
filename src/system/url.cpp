/*
 * Splits addresses into parts with libcurl's URL parser, and escapes and unescapes text for them.
 * Url::parse lower-cases the host and fills in the port, and the methods that compare hosts and
 * ports match exactly, relying on that.
 */
#include "system/url.hpp"

#include <charconv>
#include <memory>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fmt/core.h>

#include "base/lists.hpp"
#include "base/text.hpp"

namespace reva::http {
namespace {

std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0) {
  char* found = nullptr;
  if (curl_url_get(url, which, &found, flags) != CURLUE_OK) return std::nullopt;
  // libcurl allocated the text; the result copies it before the temporary owner frees it at the
  // end of the statement.
  return std::unique_ptr<char, decltype(&curl_free)>{found, curl_free}.get();
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> owner{curl_url(), curl_url_cleanup};
  CURLU* url = owner.get();
  // A NUL would end the C string early, and libcurl would judge only what stands before it.
  if (text.contains('\0') ||
      curl_url_set(url, CURLUPART_URL, std::string{text}.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  const auto scheme = part(url, CURLUPART_SCHEME).value_or("");
  if (!lists::one_of(scheme, {"http", "https"})) return std::nullopt;
  // With this flag an https address without a written port yields 443, so same_origin matches it
  // with one that spells out ":443".
  const auto port = part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or("");
  return Url{.scheme = scheme,
             .host = text::ascii_lower(part(url, CURLUPART_HOST).value_or("")),
             .port = text::parse<std::uint16_t>(port).value_or(0),
             .path = part(url, CURLUPART_PATH).value_or("/"),
             .query = part(url, CURLUPART_QUERY),
             .fragment = part(url, CURLUPART_FRAGMENT),
             .has_credentials = part(url, CURLUPART_USER) || part(url, CURLUPART_PASSWORD)};
}

bool Url::is_loopback() const {
  in_addr address{};
  // The prefix alone would also admit a name such as "127.example.com", which inet_pton refuses.
  return host == "localhost" || host == "[::1]" ||
         (host.starts_with("127.") && ::inet_pton(AF_INET, host.c_str(), &address) == 1);
}

bool Url::is_address_literal() const {
  // Has room for either family: inet_pton writes 4 bytes for IPv4 and 16 for IPv6.
  in6_addr address{};
  const auto bare = bare_host();
  return ::inet_pton(AF_INET, bare.c_str(), &address) == 1 ||
         ::inet_pton(AF_INET6, bare.c_str(), &address) == 1;
}

std::string Url::bare_host() const {
  if (host.starts_with('[') && host.ends_with(']')) return host.substr(1, host.size() - 2);
  return host;
}

bool Url::same_origin(const Url& other) const {
  return scheme == other.scheme && host == other.host && port == other.port;
}

std::string percent_encode(std::string_view text) {
  std::string encoded;
  // Unsigned, so that a byte above 0x7F is formatted as two hex digits: "é" in UTF-8 gives
  // "%C3%A9".
  for (const unsigned char byte : text) {
    const bool is_safe = ascii::is_alnum(byte) || std::string_view{"-._~"}.contains(byte);
    encoded += is_safe ? std::string(1, byte) : fmt::format("%{:02X}", byte);
  }
  return encoded;
}

std::string percent_decode(std::string_view text) {
  std::string decoded;
  for (std::size_t at = 0; at < text.size(); ++at) {
    unsigned char byte = 0;
    const char* digits = text.data() + at + 1;
    // Both digits must parse, so "%4G" stays as written, and the length check keeps a final "%4"
    // from being read past the end.
    const bool is_escape = text[at] == '%' && at + 2 < text.size() &&
                           std::from_chars(digits, digits + 2, byte, 16).ptr == digits + 2;
    decoded += is_escape ? static_cast<char>(byte) : text[at];
    if (is_escape) at += 2;
  }
  return decoded;
}

std::string form_encode(
    std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
  const auto assignments = lists::map(fields, [](const auto& field) {
    return percent_encode(field.first) + '=' + percent_encode(field.second);
  });
  // Safe to replace only after encoding, when "%20" can stand for nothing but a space: a literal
  // "+" is already "%2B" and a literal "%" is "%25".
  return text::replace_all(text::join(assignments, "&"), "%20", "+");
}

}  // namespace reva::http
