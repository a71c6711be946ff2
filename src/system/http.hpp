#pragma once

#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/incoming.hpp"
#include "system/url.hpp"

namespace reva::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

/// No answer came. An answer with a bad status is a `Response` like any other. The message names
/// the address with any password in it masked, as it may be shown, logged or stored.
class Error : public std::runtime_error {
 public:
  /// `UnreadableProxy`: the proxy chosen is not an address libcurl reads, and nothing was sent.
  enum class Kind { BadRequest, Connect, TimedOut, Redirect, Transfer, Refused, UnreadableProxy };
  Error(Kind kind, const std::string& message) : Error(kind, message, message) {}
  Error(Kind kind, const std::string& message, std::string cause, int status = 0,
        std::string proxy = {})
      : runtime_error(incoming::report(message)),
        kind_(kind),
        cause_(incoming::report(cause)),
        status_(status),
        proxy_(incoming::report(proxy)) {}

  Kind kind() const { return kind_; }
  /// What went wrong, without the address: libcurl's own words.
  const std::string& cause() const { return cause_; }
  /// The status of an answer that began and then broke off, or of the proxy's refusal of the
  /// tunnel (407: the proxy refused its login); otherwise 0.
  int status() const { return status_; }
  /// The proxy that the request went through, masked, with the environment variable that named
  /// it: `http://learner:***@proxy:3128 (from the environment variable HTTPS_PROXY)`. Empty where
  /// the request went without one.
  const std::string& proxy() const { return proxy_; }
  /// Whether the proxy refused the login it was given, or asked for one.
  bool proxy_refused_login() const { return !proxy_.empty() && status_ == 407; }

 private:
  Kind kind_;
  std::string cause_;
  int status_;
  std::string proxy_;
};

struct Response {
  int status = 0;
  /// Where the redirects ended.
  std::string url;
  /// Names are in lower case.
  Headers headers;
  std::string body;
  /// Whether reading stopped at the request's `max_body_bytes`.
  bool truncated = false;

  bool ok() const { return status >= 200 && status < 300; }
  std::optional<std::string> header(std::string_view lower_case_name) const;
  /// "404 Not Found"
  std::string status_text() const;
};

/// How a request reaches its server, where the user chose otherwise than libcurl's defaults.
struct Transport {
  /// A proxy for this request; unset, the environment's proxy variables hold (`proxy_for`).
  std::optional<std::string> proxy;
  /// Hosts reached without the proxy, in place of the environment's `no_proxy`
  /// (`bypasses_proxy`).
  std::optional<std::string> no_proxy;
  /// Certificate authorities that replace the system's: a file, or PEM text.
  std::optional<std::string> ca_file;
  std::optional<std::string> ca_pem;
  /// False only where the user turned the check of certificates off.
  bool verify_certificates = true;
};

struct Request {
  std::string method = "GET";
  std::string url;
  /// Only those that describe the client or the body follow a redirect to another origin.
  Headers headers;
  std::optional<std::string> body;
  /// For the whole exchange, redirects included.
  std::chrono::milliseconds timeout = std::chrono::seconds{30};
  std::chrono::milliseconds connect_timeout = std::chrono::seconds{30};
  /// With 0, a redirect is returned as it came.
  int max_redirects = 10;
  std::size_t max_body_bytes = std::numeric_limits<std::size_t>::max();
  /// For an address that outside input named: each hop must resolve to addresses outside this
  /// machine and its networks (`resolve_outward`), and connects to those it was checked with.
  bool outward_only = false;
  /// Called with the target of each redirect before it is followed; what it throws ends the
  /// exchange.
  std::function<void(const std::string& target)> on_redirect;
  /// Gets the body of a successful answer as it arrives, in place of `Response::body`.
  std::function<void(const Response& head, std::string_view chunk)> on_chunk;
  Transport transport;
  std::stop_token stop;
};

/// Throws `Error` or `Stopped`, or whatever `on_chunk` threw.
Response send(const Request& request);

}  // namespace reva::http
