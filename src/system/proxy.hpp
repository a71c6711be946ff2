#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "system/http.hpp"
#include "system/url.hpp"

/// Which proxy a request goes through. This is the one reading of the proxy settings: libcurl is
/// told its answer and reads none of them itself, so that the check of addresses and the
/// connection always agree.
namespace reva::http {

struct Proxy {
  std::string address;
  /// The environment variable that named it, "HTTPS_PROXY"; empty where the transport did.
  std::string variable;
};

/// The proxy through which a request for `url` goes, or nothing when the desk connects itself.
/// The request's own transport comes first; unset, the environment's variables hold as libcurl
/// names them (`<scheme>_proxy`, then `all_proxy`; for plain http only the lower-case name), and
/// one set but empty is passed over for the next.
/// A loopback address is never sent through a proxy.
std::optional<Proxy> proxy_chosen(const Url& url, const Transport& transport);
/// The address of `proxy_chosen`.
std::optional<std::string> proxy_for(const Url& url, const Transport& transport);

/// Whether a `no_proxy` list names the host of `url`, as libcurl reads the list: "*" alone, a name
/// or a domain that the host ends in (a leading or trailing dot ignored, letters in either case),
/// an IPv6 address as written ("::1"), or an IPv4 address or block ("10.0.0.0/8"; a length of 0
/// or none names the address alone). Names and blocks are separated by commas or blanks.
bool bypasses_proxy(const Url& url, std::string_view exceptions);

/// Whether libcurl reads `proxy` as an address, as it reads a proxy (with or without a scheme), and
/// finds its login where the mask does (`login_end`). One that it cannot read (a raw `#`, `/`, `?`,
/// space or second `@` in its password) it would refuse; one whose password holds `@b/c` it would
/// take for a proxy named `b`.
bool is_readable_proxy(std::string_view proxy);

/// `proxy` as libcurl is to be given it, read as npm reads it: a space or an `@` in a login that
/// holds no `#`, `/` or `?` is part of it, and goes as `%20` or `%40`, so that the proxy is given
/// the login that npm gives it. Where libcurl still cannot read it, or npm and Node cannot decode
/// its login (a `%` that begins no two hex digits, or escapes that spell no UTF-8, which libcurl
/// would send as they stand), the words that say which characters of its password stop it ("its
/// password holds a # and a space; write them as %23 and %20"), or nothing where its password
/// cannot be told.
std::expected<std::string, std::string> proxy_as_read(std::string_view proxy);

/// The refusal of a request for `url` through `proxy`, which `proxy_as_read` cannot read for
/// `why` (its words, or none), as the request would be refused: the proxy named by where it was
/// set, and what to write in its password.
Error unreadable_proxy(std::string_view url, const Proxy& proxy, std::string_view why);

/// Whether the proxy resolves the names it is asked for, as libcurl reads its scheme: an http or
/// https proxy (also one written without a scheme), "socks4a" and "socks5h" are given the name;
/// "socks", "socks4" and "socks5" are given the address that the desk resolved.
bool proxy_resolves_names(std::string_view proxy);

}  // namespace reva::http
