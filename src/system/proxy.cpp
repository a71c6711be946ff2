#include "system/proxy.hpp"

#include <charconv>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fmt/core.h>

#include "base/credentials.hpp"
#include "base/env.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "base/unicode.hpp"

namespace reva::http {
namespace {

std::optional<Proxy> first_set(std::initializer_list<std::string> names) {
  for (const auto& name : names) {
    // Set but empty is passed over, as libcurl passes it over for the next name.
    if (auto value = env::get(name); value && !value->empty()) return Proxy{*value, name};
  }
  return std::nullopt;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

/// The number that a block's length begins with, read as C's `atoi` reads it: no digits are 0.
std::optional<unsigned> leading_bits(std::string_view written) {
  const bool negative = written.starts_with('-');
  if (negative || written.starts_with('+')) written.remove_prefix(1);
  unsigned bits = 0;
  const auto failure = std::from_chars(written.data(), written.data() + written.size(), bits).ec;
  if (failure == std::errc::result_out_of_range || (negative && bits != 0)) return std::nullopt;
  return bits;
}

/// Whether the IPv4 `address` lies in the block written as "address/bits". A length of 0, one that
/// is not a number and none at all each name the one address.
bool in_block(const std::string& address, std::string_view block) {
  const auto [network, written_bits] =
      text::split_once(block, "/").value_or(std::pair{block, std::string_view{}});
  const auto bits = leading_bits(written_bits);
  in_addr one{}, other{};
  if (!bits || *bits > 32 || ::inet_pton(AF_INET, address.c_str(), &one) != 1 ||
      ::inet_pton(AF_INET, std::string{network}.c_str(), &other) != 1) {
    return false;
  }
  const std::uint32_t mask = *bits == 0 ? ~0U : ~0U << (32 - *bits);
  return ((ntohl(one.s_addr) ^ ntohl(other.s_addr)) & mask) == 0;
}

bool names_host(std::string_view host, std::string_view token) {
  if (token.ends_with('.')) token.remove_suffix(1);
  if (token.starts_with('.')) token.remove_prefix(1);
  if (token.empty()) return false;
  const auto name = text::ascii_lower(host);
  const auto domain = text::ascii_lower(token);
  return name == domain || name.ends_with(fmt::format(".{}", domain));
}

/// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string_view>& items) {
  if (items.size() < 2) return text::join(items, "");
  return fmt::format("{} and {}", text::join(std::span{items}.first(items.size() - 1), ", "),
                     items.back());
}

bool hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/// Whether npm and Node can decode `part` of a login, as they decode a proxy's user name and
/// password: each `%` begins two hex digits, and the bytes that those escapes stand for are UTF-8.
/// libcurl sends a raw `%` as it stands, so only this reading tells them apart.
bool decodable(std::string_view part) {
  for (auto at = part.find('%'); at != std::string_view::npos; at = part.find('%', at + 1)) {
    if (at + 2 >= part.size() || !hex_digit(part[at + 1]) || !hex_digit(part[at + 2])) return false;
  }
  // A byte that is not UTF-8 as it stands is no escape's doing.
  return !unicode::is_valid(part) || unicode::is_valid(percent_decode(part));
}

}  // namespace

bool bypasses_proxy(const Url& url, std::string_view exceptions) {
  // Only a list that is nothing but "*" names every host; a "*" among others names none.
  if (exceptions == "*") return true;
  const auto host = url.bare_host();
  in_addr scratch{};
  // An IPv6 address is matched as it is written, like a name.
  const bool v4 = ::inet_pton(AF_INET, host.c_str(), &scratch) == 1;
  std::string_view name = host;
  if (!v4 && name.ends_with('.')) name.remove_suffix(1);

  std::size_t at = 0;
  while (at < exceptions.size()) {
    while (at < exceptions.size() && (blank(exceptions[at]) || exceptions[at] == ',')) ++at;
    const auto start = at;
    while (at < exceptions.size() && !blank(exceptions[at]) && exceptions[at] != ',') ++at;
    const auto token = exceptions.substr(start, at - start);
    if (!token.empty() && (v4 ? in_block(host, token) : names_host(name, token))) return true;
  }
  return false;
}

std::optional<Proxy> proxy_chosen(const Url& url, const Transport& transport) {
  if (url.is_loopback()) return std::nullopt;
  auto proxy = transport.proxy.transform([](const std::string& given) { return Proxy{given, {}}; });
  if (!proxy) {
    const auto lower = text::ascii_lower(url.scheme) + "_proxy";
    proxy = lower == "http_proxy"
                ? first_set({lower, "all_proxy", "ALL_PROXY"})
                : first_set({lower, text::ascii_upper(lower), "all_proxy", "ALL_PROXY"});
  }
  if (!proxy || text::trim(proxy->address).empty()) return std::nullopt;
  const auto exceptions =
      transport.no_proxy
          ? transport.no_proxy
          : first_set({"no_proxy", "NO_PROXY"}).transform([](Proxy&& set) { return set.address; });
  if (exceptions && bypasses_proxy(url, *exceptions)) return std::nullopt;
  remember_login(proxy->address);
  return proxy;
}

std::optional<std::string> proxy_for(const Url& url, const Transport& transport) {
  return proxy_chosen(url, transport).transform([](Proxy&& chosen) { return chosen.address; });
}

bool is_readable_proxy(std::string_view proxy) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url{curl_url(), curl_url_cleanup};
  if (proxy.contains('\0') ||
      curl_url_set(url.get(), CURLUPART_URL, std::string{proxy}.c_str(),
                   CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME) != CURLUE_OK) {
    return false;
  }
  const auto part = [&](CURLUPart which) -> std::optional<std::size_t> {
    char* found = nullptr;
    if (curl_url_get(url.get(), which, &found, 0) != CURLUE_OK) return std::nullopt;
    const std::unique_ptr<char, decltype(&curl_free)> owned{found, curl_free};
    return std::string_view{found}.size();
  };
  // Its login must end where the mask ends it, or what libcurl says of its host would be a part
  // of the password.
  const auto user = part(CURLUPART_USER);
  const auto password = part(CURLUPART_PASSWORD);
  const auto scheme = proxy.find("://");
  const auto masked = login_end(proxy.substr(scheme == std::string_view::npos ? 0 : scheme + 3));
  if (!user && !password) return !masked;
  return masked == user.value_or(0) + (password ? 1 + *password : 0);
}

std::expected<std::string, std::string> proxy_as_read(std::string_view proxy) {
  const auto scheme = proxy.find("://");
  const auto start = scheme == std::string_view::npos ? 0 : scheme + 3;
  const auto login = login_end(proxy.substr(start));
  if (!login) {
    if (is_readable_proxy(proxy)) return std::string{proxy};
    return std::unexpected(std::string{});
  }
  const auto part = proxy.substr(start, *login);
  std::string given{proxy};
  // Where a `#`, `/` or `?` ends the login early for npm too, npm reads another address.
  if (part.find_first_of("#/?") == std::string_view::npos) {
    given = fmt::format("{}{}{}", proxy.substr(0, start),
                        text::replace_all(text::replace_all(part, "@", "%40"), " ", "%20"),
                        proxy.substr(start + *login));
  }
  // Without a colon, what stands before the `@` is read as its password, a token's way.
  const auto colon = part.find(':');
  const auto password = colon == std::string_view::npos ? part : part.substr(colon + 1);
  const bool user_decodes = colon == std::string_view::npos || decodable(part.substr(0, colon));
  const bool password_decodes = decodable(password);
  const bool readable = is_readable_proxy(given);
  if (user_decodes && password_decodes && readable) return given;
  struct Named {
    char character;
    std::string_view name;
    std::string_view written;
  };
  static constexpr Named named[] = {{'#', "a #", "%23"},
                                    {'/', "a /", "%2F"},
                                    {'?', "a ?", "%3F"},
                                    {'@', "an @", "%40"},
                                    {' ', "a space", "%20"}};
  std::vector<std::string_view> names, written;
  for (const auto& one : named) {
    if (readable || !password.contains(one.character)) continue;
    names.push_back(one.name);
    written.push_back(one.written);
  }
  if (!password_decodes) {
    names.push_back("a %");
    written.push_back("%25");
  }
  if (names.empty() && !user_decodes) {
    return std::unexpected(std::string{"its user name holds a %; write it as %25"});
  }
  if (names.empty()) return std::unexpected(std::string{});
  return std::unexpected(fmt::format("its password holds {}; write {} as {}", listed(names),
                                     names.size() == 1 ? "it" : "them", listed(written)));
}

Error unreadable_proxy(std::string_view url, const Proxy& proxy, std::string_view why) {
  // Nothing of it can be shown for certain without its login, so it is named by where it was set.
  const auto cause =
      fmt::format("the proxy {} is not an address that can be read{}",
                  proxy.variable.empty() ? std::string{"given for the request"}
                                         : "of the environment variable " + proxy.variable,
                  why.empty() ? "; write a #, /, ? or @ in its password as %23, %2F, %3F or %40"
                              : fmt::format(": {}", why));
  return Error(Error::Kind::UnreadableProxy,
               fmt::format("error sending request for url ({}): {}", url, cause), cause);
}

bool proxy_resolves_names(std::string_view proxy) {
  // Each scheme that libcurl knows for a proxy, and whether it hands that proxy the name; it
  // refuses a proxy of any other scheme.
  struct Scheme {
    std::string_view name;
    bool resolves_names;
  };
  static constexpr Scheme schemes[] = {
      {"http", true},   {"https", true},   {"socks4a", true}, {"socks5h", true},
      {"socks", false}, {"socks4", false}, {"socks5", false},
  };
  const auto written = text::split_once(text::trim(proxy), "://");
  // Without a scheme, a proxy is an http one.
  const auto scheme = written ? text::ascii_lower(written->first) : std::string{"http"};
  const auto* known = lists::find(schemes, scheme, &Scheme::name);
  return known && known->resolves_names;
}

}  // namespace reva::http
