#include "system/http.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>

#include <curl/curl.h>
#include <fmt/core.h>

#include "base/credentials.hpp"
#include "base/lists.hpp"
#include "base/scope_exit.hpp"
#include "base/text.hpp"
#include "system/outward.hpp"
#include "system/proxy.hpp"
#include "system/tasks.hpp"

namespace reva::http {
namespace {

using namespace std::chrono;
using Header = Headers::value_type;

template <class T, auto release>
using Handle = std::unique_ptr<T, std::integral_constant<decltype(release), release>>;

Url address_of(const Request& request) {
  if (auto url = Url::parse(request.url)) return *url;
  throw Error(Error::Kind::BadRequest,
              fmt::format("not an http or https address: {}", request.url));
}

/// What a proxy's 407 tells the learner: that the login in its address is wrong, or that it has
/// none to give.
std::string login_refused(std::string_view proxy) {
  const auto scheme = proxy.find("://");
  const auto login = login_end(scheme == std::string_view::npos ? proxy : proxy.substr(scheme + 3));
  return login ? "the proxy refused the user name or password"
               : "the proxy asked for a user name and password";
}

Error::Kind kind_of(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return Error::Kind::TimedOut;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT: return Error::Kind::Connect;
    default: return Error::Kind::Transfer;
  }
}

/// One request and its answer, with no redirect followed.
class Exchange {
 public:
  explicit Exchange(const Request& request) : request_(request), response_{.url = request.url} {
    const Url address = address_of(request);
    reach(request.transport);
    // libcurl is told the proxy, or that there is none, and given no list of exceptions: it
    // reads no variable of its own, so it connects where the check below looked.
    const auto proxy = proxy_chosen(address, request.transport);
    if (proxy) {
      auto given = proxy_as_read(proxy->address);
      if (!given) throw unreadable_proxy(request.url, *proxy, given.error());
      given_proxy_ = std::move(*given);
      login_refused_ = login_refused(proxy->address);
      proxy_ = proxy->variable.empty() ? mask_address(proxy->address)
                                       : fmt::format("{} (from the environment variable {})",
                                                     mask_address(proxy->address), proxy->variable);
    }
    set(CURLOPT_PROXY, proxy ? given_proxy_.c_str() : "");
    set(CURLOPT_NOPROXY, "");
    set(CURLOPT_ERRORBUFFER, error_.data());
    const auto began = steady_clock::now();
    if (request.outward_only) {
      pin(address, resolve_outward(address, proxy ? std::optional{given_proxy_} : std::nullopt,
                                   request.timeout, request.stop));
    }
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    // The lookup above had its share of the request's time.
    const auto left = request.timeout - floor<milliseconds>(steady_clock::now() - began);
    set(CURLOPT_TIMEOUT_MS, std::max<long>(left.count(), 1));
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
    set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    set(CURLOPT_NOBODY, long{request.method == "HEAD"});
    if (request.body) {
      set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
      set(CURLOPT_POSTFIELDS, request.body->data());
    }
    for (const auto& [name, value] : request.headers) {
      // The server is handed the key, and its answers may quote it.
      remember_handed_header(name, value);
      add_header(name, value);
    }
    add_header("Expect", "");
    set(CURLOPT_HTTPHEADER, headers_.get());
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_HEADERFUNCTION, &forward<&Exchange::take_header>);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_WRITEFUNCTION, &forward<&Exchange::take_body>);
  }

  Response perform() {
    const CURLcode result = transfer();
    if (thrown_) std::rethrow_exception(thrown_);
    if (result != CURLE_OK && !response_.truncated) {
      // libcurl's own words say more than the name of its code: "CONNECT tunnel failed, response
      // 403" where the code says "Failure when receiving data from the peer". A refused login is
      // told as what it means.
      long refused = 0;
      curl_easy_getinfo(easy_.get(), CURLINFO_HTTP_CONNECTCODE, &refused);
      const std::string cause = refused == 407      ? login_refused_
                                : error_[0] != '\0' ? error_.data()
                                                    : curl_easy_strerror(result);
      const auto through = proxy_.empty() ? std::string{} : " through the proxy " + proxy_;
      throw Error(
          kind_of(result),
          fmt::format("error sending request for url ({}){}: {}", request_.url, through, cause),
          cause, refused >= 300 ? static_cast<int>(refused) : response_.status, proxy_);
    }
    // A plain http request is answered by the proxy itself, and its 407 is the same refusal of
    // its login as the tunnel's.
    if (!proxy_.empty() && response_.status == 407) {
      throw Error(Error::Kind::Transfer,
                  fmt::format("error sending request for url ({}) through the proxy {}: {}",
                              request_.url, proxy_, login_refused_),
                  login_refused_, response_.status, proxy_);
    }
    return std::move(response_);
  }

  std::optional<std::string> redirect() const {
    const char* target = nullptr;
    curl_easy_getinfo(easy_.get(), CURLINFO_REDIRECT_URL, &target);
    return target ? std::optional<std::string>{target} : std::nullopt;
  }

 private:
  template <class Value>
  void set(CURLoption option, Value value) {
    curl_easy_setopt(easy_.get(), option, value);
  }

  void reach(const Transport& transport) {
    if (transport.ca_file) {
      set(CURLOPT_CAINFO, transport.ca_file->c_str());
      set(CURLOPT_PROXY_CAINFO, transport.ca_file->c_str());
    }
    if (transport.ca_pem) {
      curl_blob blob{.data = const_cast<char*>(transport.ca_pem->data()),
                     .len = transport.ca_pem->size(),
                     .flags = CURL_BLOB_COPY};
      set(CURLOPT_CAINFO_BLOB, &blob);
      set(CURLOPT_PROXY_CAINFO_BLOB, &blob);
    }
    if (!transport.verify_certificates) {
      set(CURLOPT_SSL_VERIFYPEER, 0L);
      set(CURLOPT_SSL_VERIFYHOST, 0L);
    }
  }

  /// So that the name server cannot answer otherwise when the connection is made.
  void pin(const Url& address, const std::vector<std::string>& addresses) {
    if (address.is_address_literal() || addresses.empty()) return;
    const auto entry =
        fmt::format("{}:{}:{}", address.host, address.port, text::join(addresses, ","));
    resolved_.reset(curl_slist_append(nullptr, entry.c_str()));
    set(CURLOPT_RESOLVE, resolved_.get());
  }

  void add_header(std::string_view name, std::string_view value) {
    const auto line = fmt::format("{}: {}", name, value);
    if (text::has_control(line)) {
      throw Error(Error::Kind::BadRequest,
                  fmt::format("the {} header holds a control character", name));
    }
    headers_.reset(curl_slist_append(headers_.release(), line.c_str()));
  }

  /// The multi interface is the only one that another thread can wake.
  CURLcode transfer() {
    const Handle<CURLM, curl_multi_cleanup> multi{curl_multi_init()};
    curl_multi_add_handle(multi.get(), easy_.get());
    const ScopeExit detach{[&] { curl_multi_remove_handle(multi.get(), easy_.get()); }};
    const std::stop_callback wake{request_.stop, [&] { curl_multi_wakeup(multi.get()); }};

    int running = 0;
    do {
      throw_if_stopped(request_.stop);
      if (curl_multi_perform(multi.get(), &running) != CURLM_OK) return CURLE_FAILED_INIT;
    } while (running > 0 && curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) == CURLM_OK);
    const CURLMsg* message = curl_multi_info_read(multi.get(), &running);
    return message ? message->data.result : CURLE_FAILED_INIT;
  }

  /// Calls a member from libcurl, through which no exception may pass.
  template <bool (Exchange::*take)(std::string_view)>
  static std::size_t forward(char* data, std::size_t, std::size_t size, void* context) {
    auto& self = *static_cast<Exchange*>(context);
    try {
      return (self.*take)({data, size}) ? size : 0;
    } catch (...) {
      self.thrown_ = std::current_exception();
      return 0;
    }
  }

  bool take_header(std::string_view line) {
    if (line.starts_with("HTTP/")) {
      long status = 0;
      curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
      response_.status = static_cast<int>(status);
      response_.headers.clear();
    } else if (const auto field = text::split_once(line, ":")) {
      response_.headers.emplace_back(text::ascii_lower(field->first), text::trim(field->second));
    }
    return true;
  }

  bool take_body(std::string_view chunk) {
    const auto kept = chunk.substr(0, request_.max_body_bytes - received_bytes_);
    received_bytes_ += kept.size();
    if (request_.on_chunk && response_.ok()) {
      request_.on_chunk(response_, kept);
    } else {
      response_.body += kept;
    }
    response_.truncated = kept.size() < chunk.size();
    return !response_.truncated;
  }

  const Request& request_;
  Response response_;
  /// The proxy as libcurl is given it.
  std::string given_proxy_;
  /// The proxy as it is shown, masked.
  std::string proxy_;
  std::string login_refused_;
  std::array<char, CURL_ERROR_SIZE> error_{};
  std::size_t received_bytes_ = 0;
  std::exception_ptr thrown_;
  Handle<curl_slist, curl_slist_free_all> headers_;
  Handle<curl_slist, curl_slist_free_all> resolved_;
  Handle<CURL, curl_easy_cleanup> easy_{curl_easy_init()};
};

/// Providers name their key headers as they please, so only known harmless ones are kept.
bool may_carry_a_key(const Header& header) {
  return !lists::one_of(text::ascii_lower(header.first),
                        {"accept", "accept-language", "content-type", "range", "user-agent"});
}

void follow(Request& request, int status, std::string target) {
  const Url from = address_of(request);
  request.url = std::move(target);
  if (!address_of(request).same_origin(from)) std::erase_if(request.headers, may_carry_a_key);
  if (status != 307 && status != 308 && request.method != "HEAD") {
    request.method = "GET";
    request.body.reset();
  }
}

}  // namespace

std::optional<std::string> Response::header(std::string_view lower_case_name) const {
  const auto* found = lists::find(headers, lower_case_name, &Header::first);
  return found ? std::optional{found->second} : std::nullopt;
}

Response send(const Request& request) {
  [[maybe_unused]] static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  const auto started = steady_clock::now();
  Request hop = request;
  for (int redirects = 0;; ++redirects) {
    Exchange exchange{hop};
    Response response = exchange.perform();
    auto target = exchange.redirect();
    if (!target || request.max_redirects == 0) return response;
    if (redirects == request.max_redirects) {
      throw Error(Error::Kind::Redirect,
                  fmt::format("too many redirects for url ({})", request.url),
                  "too many redirects");
    }
    if (request.on_redirect) request.on_redirect(*target);
    follow(hop, response.status, std::move(*target));
    hop.timeout = request.timeout - floor<milliseconds>(steady_clock::now() - started);
  }
}

}  // namespace reva::http
