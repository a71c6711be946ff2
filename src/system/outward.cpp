#include "system/outward.hpp"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <fmt/core.h>
#include <netdb.h>
#include <netinet/in.h>

#include "base/env.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "system/http.hpp"
#include "system/proxy.hpp"
#include "system/tasks.hpp"

namespace reva::http {
namespace {

using namespace std::chrono_literals;

/// How long the desk's own lookup of a name that the proxy resolves may take: the check of where
/// the name leads, made where the name server answers at once, never keeps the proxy waiting.
constexpr std::chrono::milliseconds proxied_lookup_limit = 300ms;

/// The IPv4 address in its four bytes as IPv6 maps it, "::ffff:a.b.c.d".
in6_addr mapped(const void* v4) {
  in6_addr address{};
  address.s6_addr[10] = address.s6_addr[11] = 0xFF;
  std::memcpy(&address.s6_addr[12], v4, 4);
  return address;
}

/// A block of addresses. An IPv4 block is held as IPv6 maps it.
struct Block {
  in6_addr network{};
  int bits = 0;

  bool holds(const in6_addr& address) const {
    for (int bit = 0; bit < bits; ++bit) {
      const int mask = 0x80 >> (bit % 8);
      if ((address.s6_addr[bit / 8] & mask) != (network.s6_addr[bit / 8] & mask)) return false;
    }
    return true;
  }
};

/// Every block that is not the outward internet: this machine, its networks, and what no public
/// server is ever given.
constexpr std::string_view not_outward[] = {
    "0.0.0.0/8",        // "this network", which Linux connects to this machine
    "10.0.0.0/8",       // private
    "100.64.0.0/10",    // shared by a carrier's NAT, where some clouds answer with their secrets
    "127.0.0.0/8",      // loopback
    "169.254.0.0/16",   // link-local, where clouds answer with their secrets
    "172.16.0.0/12",    // private
    "192.0.0.0/24",     // protocol assignments
    "192.0.2.0/24",     // documentation
    "192.168.0.0/16",   // private
    "198.18.0.0/15",    // benchmarking
    "198.51.100.0/24",  // documentation
    "203.0.113.0/24",   // documentation
    "224.0.0.0/3",      // multicast, reserved and broadcast
    "::/128",           // unspecified
    "::1/128",          // loopback
    "2001:db8::/32",    // documentation
    "3fff::/20",        // documentation
    "64:ff9b:1::/48",   // NAT64 for local use, whose translator and what it reaches are the
                        // network's
    "fc00::/7",         // unique local, IPv6's private range
    "fe80::/10",        // link-local
    "fec0::/10",        // site-local
    "ff00::/8",         // multicast
};

Block block_of(std::string_view written) {
  const auto [network, bits] = *text::split_once(written, "/");
  Block block{.bits = *text::parse<int>(bits)};
  const std::string address{network};
  in_addr v4{};
  if (::inet_pton(AF_INET, address.c_str(), &v4) == 1) {
    block.network = mapped(&v4);
    block.bits += 96;
  } else {
    ::inet_pton(AF_INET6, address.c_str(), &block.network);
  }
  return block;
}

/// Where an IPv4 address rides inside an IPv6 one, which a translator or a tunnel reaches: the
/// block, the byte at which its four bytes begin, and whether they are written inverted. An
/// IPv4-mapped address is held as the table holds IPv4 already.
struct Carrier {
  std::string_view block;
  std::size_t at;
  bool inverted = false;
};
constexpr Carrier carriers[] = {
    {"::/96", 12},            // IPv4-compatible
    {"::ffff:0:0:0/96", 12},  // IPv4-translated
    {"64:ff9b::/96", 12},     // NAT64
    {"2002::/16", 2},         // 6to4
    // Teredo names its server, whom a relay asks first, and the client's own address inverted.
    {"2001::/32", 4},
    {"2001::/32", 12, true},
};

bool in_a_block(const in6_addr& address) {
  static const auto blocks = [] {
    std::vector<Block> all;
    for (const auto written : not_outward) all.push_back(block_of(written));
    return all;
  }();
  return std::ranges::any_of(blocks, [&](const Block& block) { return block.holds(address); });
}

/// The IPv4 addresses that `address` carries, as IPv6 maps them.
std::vector<in6_addr> carried_v4(const in6_addr& address) {
  static const auto blocks = [] {
    std::vector<std::pair<Block, Carrier>> all;
    for (const auto& carrier : carriers) all.emplace_back(block_of(carrier.block), carrier);
    return all;
  }();
  std::vector<in6_addr> carried;
  for (const auto& [block, carrier] : blocks) {
    if (!block.holds(address)) continue;
    std::array<std::uint8_t, 4> v4{};
    for (std::size_t i = 0; i < v4.size(); ++i) {
      v4[i] = address.s6_addr[carrier.at + i] ^ (carrier.inverted ? 0xFF : 0x00);
    }
    carried.push_back(mapped(v4.data()));
  }
  return carried;
}

bool is_inward_v6(const in6_addr& address) {
  return in_a_block(address) || std::ranges::any_of(carried_v4(address), in_a_block);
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

/// One lookup of the name server, on a thread of its own: the system's lookup cannot be bounded
/// or stopped, so whoever waits for it may give up, and the thread ends once it has its answer.
struct Lookup {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  int failure = 0;
  addrinfo* found = nullptr;

  ~Lookup() {
    if (found) ::freeaddrinfo(found);
  }
};

/// The answer, or nothing where the time ran out first. A stop throws `Stopped`.
std::shared_ptr<Lookup> look_up(const std::string& host, const addrinfo& hints,
                                std::chrono::milliseconds limit, const std::stop_token& stop) {
  auto lookup = std::make_shared<Lookup>();
  std::thread{[lookup, host, hints] {
    addrinfo* found = nullptr;
    const int failure = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    const std::scoped_lock held{lookup->mutex};
    lookup->failure = failure;
    lookup->found = found;
    lookup->finished = true;
    lookup->done.notify_all();
  }}.detach();
  // Before the lock is taken: a stop already asked for runs the callback here and now.
  const std::stop_callback wake{stop, [&] {
                                  const std::scoped_lock woken{lookup->mutex};
                                  lookup->done.notify_all();
                                }};
  std::unique_lock held{lookup->mutex};
  lookup->done.wait_for(held, limit, [&] { return lookup->finished || stop.stop_requested(); });
  held.unlock();
  throw_if_stopped(stop);
  const std::scoped_lock again{lookup->mutex};
  return lookup->finished ? lookup : nullptr;
}

}  // namespace

bool is_inward(const sockaddr& address) {
  if (address.sa_family == AF_INET) {
    return in_a_block(mapped(&reinterpret_cast<const sockaddr_in&>(address).sin_addr));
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

std::vector<std::string> resolve_outward(const Url& url, const std::optional<std::string>& proxy,
                                         std::chrono::milliseconds limit,
                                         const std::stop_token& stop) {
  if (is_web_stand_in(url)) return {};
  // Which no name server may be asked about.
  if (url.host == "localhost" || url.host.ends_with(".localhost")) {
    throw Error(Error::Kind::Refused,
                fmt::format("{} names an address of this machine or its network", url.host));
  }
  // A literal address needs no name server. A name that the proxy resolves is still resolved
  // here, so that no proxy is sent into this machine; one that does not resolve here, the proxy
  // may know.
  const bool literal = url.is_address_literal();
  const bool proxy_resolves = !literal && proxy && proxy_resolves_names(*proxy);
  const addrinfo hints{
      .ai_flags = literal ? AI_NUMERICHOST : 0, .ai_family = AF_UNSPEC, .ai_socktype = SOCK_STREAM};
  // A name server that does not answer must not hold the request past its limit; where the
  // proxy resolves the name, the proxy is not kept waiting on a name that is the proxy's to
  // resolve: an answer that takes longer than a name server's usual is not waited for.
  const auto lookup = look_up(url.bare_host(), hints,
                              proxy_resolves ? std::min(limit, proxied_lookup_limit) : limit, stop);
  if (!lookup) {
    if (proxy_resolves) return {};
    throw Error(Error::Kind::TimedOut,
                fmt::format("{} could not be resolved within {} ms", url.host, limit.count()));
  }
  if (const int failure = lookup->failure) {
    if (proxy_resolves) return {};
    throw Error(Error::Kind::Connect,
                fmt::format("{} could not be resolved: {}", url.host, ::gai_strerror(failure)));
  }
  const auto* found = lookup->found;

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
  // The proxy is given the name, and connects where it resolves it.
  if (proxy_resolves) return {};
  return addresses;
}

}  // namespace reva::http
