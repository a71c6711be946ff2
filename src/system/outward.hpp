#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <sys/socket.h>

#include "system/url.hpp"

/// Keeps requests made for what a tutor or a page names off this machine and its networks.
namespace reva::http {

/// Whether the address is not on the outward internet: loopback, private, link-local, shared,
/// benchmarking, documentation, multicast or reserved, in IPv4 or IPv6, local-use NAT64, and an
/// IPv6 address that carries such an IPv4 one (mapped, compatible, translated, NAT64, 6to4, and
/// Teredo, whose server and client addresses both count).
bool is_inward(const sockaddr& address);

/// The addresses that the host of `url` resolves to, as a connection names them ("[::1]"
/// with brackets). Throws `Error` when the name does not resolve, or when one address is inward:
/// a request must go to the addresses checked, never to a second answer of the name server.
/// `proxy` is the one that the request goes through (`proxy_for`): whoever carries the request,
/// the same addresses are refused. Nothing is given for a name that the proxy resolves itself,
/// and such a name that does not resolve here, or not at once, is left to the proxy. The loopback
/// origin that a test names in `VELLACORD_WEB_ORIGIN` passes, as a stand-in for the web.
/// The lookup takes at most the request's `limit`, or a few hundred milliseconds where the proxy
/// resolves the name, so that a name server that does not answer never keeps the proxy waiting; a
/// stop ends it with `Stopped`.
std::vector<std::string> resolve_outward(const Url& url, const std::optional<std::string>& proxy,
                                         std::chrono::milliseconds limit = std::chrono::seconds{30},
                                         const std::stop_token& stop = {});

/// Whether `url` is on the origin that a test named to stand in for the web.
bool is_web_stand_in(const Url& url);

}  // namespace reva::http
