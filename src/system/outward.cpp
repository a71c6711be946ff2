#include "system/outward.hpp"

#include <array>
#include <cstdint>
#include <memory>

#include <arpa/inet.h>
#include <fmt/core.h>
#include <netdb.h>
#include <netinet/in.h>

#include "base/env.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "system/http.hpp"

namespace reva::http {
namespace {

bool is_inward_v4(std::uint32_t address) {
  const auto within = [&](std::uint32_t network, int bits) {
    return (address >> (32 - bits)) == (network >> (32 - bits));
  };
  return within(0x00000000, 8)       // unspecified, "this network"
         || within(0x7F000000, 8)    // loopback
         || within(0x0A000000, 8)    // private
         || within(0xAC100000, 12)   // private
         || within(0xC0A80000, 16)   // private
         || within(0xA9FE0000, 16);  // link-local, where clouds answer with their secrets
}

bool is_inward_v6(const in6_addr& address) {
  const auto* bytes = address.s6_addr;
  if (IN6_IS_ADDR_V4MAPPED(&address) || IN6_IS_ADDR_V4COMPAT(&address)) {
    const auto byte = [&](int at) { return std::uint32_t{bytes[at]}; };
    const std::uint32_t v4 = (byte(12) << 24) | (byte(13) << 16) | (byte(14) << 8) | byte(15);
    return is_inward_v4(v4);
  }
  return IN6_IS_ADDR_UNSPECIFIED(&address) || IN6_IS_ADDR_LOOPBACK(&address) ||
         IN6_IS_ADDR_LINKLOCAL(&address) || IN6_IS_ADDR_SITELOCAL(&address) ||
         (bytes[0] & 0xFE) == 0xFC;  // unique local, IPv6's private range
}

std::string text_of(const sockaddr& address) {
  std::array<char, INET6_ADDRSTRLEN> buffer{};
  if (address.sa_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, buffer.data(), buffer.size());
    return buffer.data();
  }
  const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
  ::inet_ntop(AF_INET6, &v6.sin6_addr, buffer.data(), buffer.size());
  return fmt::format("[{}]", buffer.data());
}

}  // namespace

bool is_inward(const sockaddr& address) {
  if (address.sa_family == AF_INET) {
    return is_inward_v4(ntohl(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr));
  }
  if (address.sa_family == AF_INET6) {
    return is_inward_v6(reinterpret_cast<const sockaddr_in6&>(address).sin6_addr);
  }
  return true;
}

bool is_web_stand_in(const Url& url) {
  const auto named = env::get("VELLACORD_WEB_ORIGIN").and_then(Url::parse);
  return named && named->is_loopback() && named->same_origin(url);
}

std::vector<std::string> resolve_outward(const Url& url) {
  if (is_web_stand_in(url)) return {};
  // Which no name server may be asked about.
  if (url.host == "localhost" || url.host.ends_with(".localhost")) {
    throw Error(Error::Kind::Refused,
                fmt::format("{} names an address of this machine or its network", url.host));
  }
  // A literal address needs no name server. A name that a proxy reaches, the proxy resolves.
  const bool literal = url.is_address_literal();
  if (!literal && goes_through_proxy(url)) return {};

  const addrinfo hints{
      .ai_flags = literal ? AI_NUMERICHOST : 0, .ai_family = AF_UNSPEC, .ai_socktype = SOCK_STREAM};
  addrinfo* found = nullptr;
  if (const int failure = ::getaddrinfo(url.bare_host().c_str(), nullptr, &hints, &found)) {
    throw Error(Error::Kind::Connect,
                fmt::format("{} could not be resolved: {}", url.host, ::gai_strerror(failure)));
  }
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner{found, ::freeaddrinfo};

  std::vector<std::string> addresses;
  for (const auto* entry = found; entry != nullptr; entry = entry->ai_next) {
    const auto address = text_of(*entry->ai_addr);
    if (is_inward(*entry->ai_addr)) {
      throw Error(Error::Kind::Refused,
                  fmt::format("{} leads to {}, an address of this machine or its network", url.host,
                              address));
    }
    if (!lists::contains(addresses, address)) addresses.push_back(address);
  }
  return addresses;
}

bool goes_through_proxy(const Url& url) {
  const auto first_set = [](std::initializer_list<const char*> names) {
    for (const auto* name : names) {
      if (auto value = env::get(name); value && !value->empty()) return value;
    }
    return std::optional<std::string>{};
  };
  // As libcurl reads them: for plain http, only the variable in lower case.
  const auto proxy = url.scheme == "https"
                         ? first_set({"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
                         : first_set({"http_proxy", "all_proxy", "ALL_PROXY"});
  if (!proxy) return false;
  const auto host = url.bare_host();
  const auto exceptions = first_set({"no_proxy", "NO_PROXY"}).value_or("");
  for (auto exception : text::split(exceptions, ",")) {
    exception = text::trim(exception);
    if (exception.starts_with('.')) exception.remove_prefix(1);
    if (exception == "*" || host == exception || host.ends_with(fmt::format(".{}", exception))) {
      return false;
    }
  }
  return true;
}

}  // namespace reva::http
