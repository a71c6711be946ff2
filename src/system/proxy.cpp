#include "system/proxy.hpp"

#include <array>

#include <arpa/inet.h>
#include <fmt/core.h>

#include "base/env.hpp"
#include "base/text.hpp"

namespace reva::http {
namespace {

std::optional<std::string> first_set(std::initializer_list<std::string> names) {
  for (const auto& name : names) {
    // Set but empty counts, as it does for libcurl: it means no proxy.
    if (auto value = env::get(name)) return value;
  }
  return std::nullopt;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

/// Whether `address` lies in the block written as "address/bits" (all bits when none are given).
template <int family>
bool in_block(const std::string& address, std::string_view block) {
  constexpr int all_bits = family == AF_INET ? 32 : 128;
  std::array<unsigned char, 16> one{}, other{};
  const auto [network, written_bits] =
      text::split_once(block, "/").value_or(std::pair{block, std::string_view{}});
  const int bits = written_bits.empty() ? all_bits : text::parse<int>(written_bits).value_or(-1);
  if (bits < 0 || bits > all_bits) return false;
  if (::inet_pton(family, address.c_str(), one.data()) != 1 ||
      ::inet_pton(family, std::string{network}.c_str(), other.data()) != 1) {
    return false;
  }
  for (int bit = 0; bit < bits; ++bit) {
    const int mask = 0x80 >> (bit % 8);
    if ((one[bit / 8] & mask) != (other[bit / 8] & mask)) return false;
  }
  return true;
}

bool names_host(std::string_view host, std::string_view token) {
  if (token.ends_with('.')) token.remove_suffix(1);
  if (token.starts_with('.')) token.remove_prefix(1);
  if (token.empty()) return false;
  const auto name = text::ascii_lower(host);
  const auto domain = text::ascii_lower(token);
  return name == domain || name.ends_with(fmt::format(".{}", domain));
}

}  // namespace

bool bypasses_proxy(const Url& url, std::string_view exceptions) {
  if (text::trim(exceptions) == "*") return true;
  const auto host = url.bare_host();
  in6_addr scratch{};
  const bool v4 = ::inet_pton(AF_INET, host.c_str(), &scratch) == 1;
  const bool v6 = !v4 && ::inet_pton(AF_INET6, host.c_str(), &scratch) == 1;
  std::string_view name = host;
  if (!v4 && !v6 && name.ends_with('.')) name.remove_suffix(1);

  std::size_t at = 0;
  while (at < exceptions.size()) {
    while (at < exceptions.size() && (blank(exceptions[at]) || exceptions[at] == ',')) ++at;
    const auto start = at;
    while (at < exceptions.size() && !blank(exceptions[at]) && exceptions[at] != ',') ++at;
    const auto token = exceptions.substr(start, at - start);
    if (token.empty()) continue;
    if (token == "*") return true;
    if (v4   ? in_block<AF_INET>(host, token)
        : v6 ? in_block<AF_INET6>(host, token)
             : names_host(name, token)) {
      return true;
    }
  }
  return false;
}

std::optional<std::string> proxy_for(const Url& url, const Transport& transport) {
  if (url.is_loopback()) return std::nullopt;
  auto proxy = transport.proxy;
  if (!proxy) {
    const auto lower = text::ascii_lower(url.scheme) + "_proxy";
    proxy = lower == "http_proxy"
                ? first_set({lower, "all_proxy", "ALL_PROXY"})
                : first_set({lower, text::ascii_upper(lower), "all_proxy", "ALL_PROXY"});
  }
  if (!proxy || text::trim(*proxy).empty()) return std::nullopt;
  const auto exceptions =
      transport.no_proxy ? transport.no_proxy : first_set({"no_proxy", "NO_PROXY"});
  if (exceptions && bypasses_proxy(url, *exceptions)) return std::nullopt;
  return proxy;
}

bool proxy_resolves_names(std::string_view proxy) {
  const auto written = text::split_once(text::trim(proxy), "://");
  const auto scheme = text::ascii_lower(written ? written->first : std::string_view{});
  return scheme != "socks4" && scheme != "socks5";
}

}  // namespace reva::http
