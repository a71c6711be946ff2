#include "system/http.hpp"

#include <cstdlib>
#include <future>
#include <span>

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/crypto.hpp"
#include "base/env.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/incoming.hpp"
#include "base/secrets.hpp"
#include "base/text.hpp"
#include "support/loopback.hpp"
#include "support/sandbox.hpp"
#include "system/outward.hpp"
#include "system/processes/process.hpp"
#include "system/proxy.hpp"
#include "system/services.hpp"

namespace reva::http {
namespace {

using namespace std::chrono_literals;
using test::error_of;
using test::Loopback;
using testing::HasSubstr;
using Variables = std::vector<std::pair<std::string, std::string>>;

Loopback::Reply redirect_to(std::string target, int status = 302) {
  return {.status = status, .headers = {{"Location", std::move(target)}}};
}

TEST(Http, AKeyFollowsARedirectOnlyWithinItsOrigin) {
  const Loopback other{[](auto&) { return Loopback::Reply{.status = 429, .body = "slow down"}; }};
  const Loopback first{[&](const Loopback::Request& request) {
    return request.path == "/start" ? redirect_to("/next", 307) : redirect_to(other.origin());
  }};
  const auto response = send({.method = "POST",
                              .url = first.origin() + "/start",
                              .headers = {{"x-api-key", "secret"}, {"User-Agent", "desk"}},
                              .body = "question"});
  EXPECT_EQ(response.status_text(), "429 Too Many Requests");
  EXPECT_EQ(response.body, "slow down");

  EXPECT_EQ(first.requests().at(1).headers.at("x-api-key"), "secret");
  EXPECT_EQ(first.requests().at(1).body, "question");
  const auto arrived = other.requests().at(0);
  EXPECT_EQ(arrived.method, "GET");
  EXPECT_EQ(arrived.headers.at("user-agent"), "desk");
  EXPECT_FALSE(arrived.headers.contains("x-api-key"));
}

TEST(Http, AKeyHandedInAHeaderIsKnownAndTheOtherHeadersAreNot) {
  const Loopback server{[](auto&) { return Loopback::Reply{.body = "{}"}; }};
  send({.url = server.origin() + "/v1/messages",
        .headers = {{"Authorization", "Bearer Tk9-header-Qm4x"},
                    {"x-goog-api-key", "Gk2-header-Vb7n"},
                    {"anthropic-version", "2023-06-01"},
                    {"User-Agent", "vellacord-desk/0.1"}}});
  EXPECT_EQ(incoming::work("Tk9-header-Qm4x, Gk2-header-Vb7n; 2023-06-01 vellacord-desk/0.1"),
            "***, ***; 2023-06-01 vellacord-desk/0.1");
}

TEST(Http, RefusesWhatIsNotAPlainWebRequest) {
  const Loopback server{[](const Loopback::Request& request) {
    return redirect_to(request.path == "/loop" ? "/loop" : "file:///etc/passwd");
  }};
  EXPECT_THAT(error_of([&] { send({.url = server.origin()}); }), HasSubstr("not an http"));
  EXPECT_THAT(error_of([&] { send({.url = server.origin() + "/loop"}); }), HasSubstr("too many"));
  EXPECT_EQ(error_of([&] {
              send({.url = server.origin(), .headers = {{"key", "a\r\nb: c"}}});
            }),
            "the key header holds a control character");
}

TEST(Http, StopsReadingAtTheLimit) {
  const Loopback server{[](auto&) { return Loopback::Reply{.body = std::string(1 << 20, 'x')}; }};
  const auto response = send({.url = server.origin(), .max_body_bytes = 1000});
  EXPECT_EQ(response.body.size(), 1000);
  EXPECT_TRUE(response.truncated);
}

TEST(Http, AWaitEndsAtItsTimeoutOrWhenStopped) {
  std::promise<void> release;
  std::stop_source source;
  const Loopback server{[&, released = release.get_future().share()](const auto& request) {
    if (request.path == "/stop") source.request_stop();
    released.wait();
    return Loopback::Reply{};
  }};
  EXPECT_THAT(error_of([&] { send({.url = server.origin(), .timeout = 100ms}); }),
              HasSubstr("Operation timed out"));
  EXPECT_THROW(send({.url = server.origin() + "/stop", .timeout = 1h, .stop = source.get_token()}),
               Stopped);
  release.set_value();
}

TEST(Outward, NoAddressOfThisMachineOrItsNetworksIsReached) {
  const auto resolved = [](std::string_view url) {
    const auto address = *Url::parse(url);
    return resolve_outward(address, proxy_for(address, {}));
  };
  // Each block at its edges, and IPv6 forms that carry an IPv4 address of one.
  for (const auto* inward :
       {"http://0.0.0.0/", "http://0.255.255.255/", "http://10.1.2.3/", "http://100.64.0.1/",
        "http://100.100.100.200/", "http://100.127.255.255/", "http://127.8.0.1/",
        "http://169.254.169.254/", "http://172.16.0.1/", "http://172.31.255.255/",
        "http://192.0.0.170/", "http://192.0.2.1/", "http://192.168.1.1/", "http://198.18.0.1/",
        "http://198.19.255.255/", "http://198.51.100.7/", "http://203.0.113.9/",
        "http://224.0.0.1/", "http://239.255.255.250/", "http://240.0.0.1/",
        "http://255.255.255.255/", "http://[::]/", "http://[::1]/", "http://[2001:db8::1]/",
        "http://[fd12::1]/", "http://[fe80::1]/", "http://[fec0::1]/", "http://[ff02::1]/",
        "http://[::ffff:10.0.0.1]/", "http://[::ffff:100.100.100.200]/", "http://[::127.0.0.1]/",
        "http://[64:ff9b::169.254.169.254]/", "http://[64:ff9b::a64:6464]/",
        "http://[2002:a9fe:a9fe::1]/", "http://[2002:c0a8:101::]/", "http://[3fff::]/",
        "http://[3fff:fff:ffff:ffff:ffff:ffff:ffff:ffff]/", "http://[64:ff9b:1::]/",
        "http://[64:ff9b:1::808:808]/", "http://[64:ff9b:1:ffff:ffff:ffff:ffff:ffff]/",
        "http://[::ffff:0:0.0.0.0]/", "http://[::ffff:0:127.0.0.1]/",
        "http://[::ffff:0:169.254.169.254]/", "http://[::ffff:0:255.255.255.255]/",
        // Teredo: the server in the middle, the client inverted at the end.
        "http://[2001:0:a00:1::fefd:fcfb]/", "http://[2001:0:ffff:ffff::fefd:fcfb]/",
        "http://[2001:0:808:808::80ff:fffe]/", "http://[2001:0:808:808::ffff:ffff]/",
        "http://[2001:0:808:808::5601:5656]/", "http://localhost/", "http://a.localhost/",
        "http://2130706433/"}) {
    EXPECT_THAT(error_of([&] { resolved(inward); }), HasSubstr("an address of this machine"))
        << inward;
  }
  for (const auto* outward : {"http://1.0.0.1/",
                              "http://100.63.255.255/",
                              "http://100.128.0.1/",
                              "http://172.32.0.1/",
                              "http://192.0.1.1/",
                              "http://198.17.255.255/",
                              "http://198.20.0.1/",
                              "http://223.255.255.254/",
                              "https://[2606:4700:4700::1111]/",
                              "https://[2001:db9::1]/",
                              "https://[64:ff9b::808:808]/",
                              "https://[2002:808:808::1]/",
                              "https://[3ffe:ffff::1]/",
                              "https://[3fff:1000::]/",
                              "https://[64:ff9b:0:ffff::808:808]/",
                              "https://[64:ff9b:2::]/",
                              "https://[::ffff:0:1.0.0.0]/",
                              "https://[::ffff:0:223.255.255.255]/",
                              "https://[2001:0:808:808::fefd:fcfb]/",
                              "https://[2001:0:100::fefd:fcfb]/",
                              "https://[2000:ffff:ffff:ffff:ffff:ffff:ffff:ffff]/",
                              "https://[2001:1::]/"}) {
    EXPECT_THAT(resolved(outward), testing::SizeIs(1)) << outward;
  }

  // A name is resolved where the desk connects itself, and left to a proxy that it goes through.
  const std::pair<Variables, bool> environments[] = {
      {{}, false},
      {{{"HTTPS_PROXY", "http://proxy:3128"}}, true},
      {{{"HTTP_PROXY", "http://proxy:3128"}}, false},
      {{{"all_proxy", "http://proxy:3128"}, {"no_proxy", "example.org"}}, false},
      {{{"all_proxy", "http://proxy:3128"}, {"NO_PROXY", ".org"}}, false},
      {{{"all_proxy", "http://proxy:3128"}, {"no_proxy", "ample.org"}}, true}};
  for (const auto& [variables, proxied] : environments) {
    for (const auto* name : {"HTTPS_PROXY", "HTTP_PROXY", "all_proxy", "no_proxy", "NO_PROXY"}) {
      test::unset_env(name);
    }
    for (const auto& [name, value] : variables) test::set_env(name, value);
    EXPECT_EQ(proxy_for(*Url::parse("https://www.example.org/"), {}).has_value(), proxied)
        << testing::PrintToString(variables);
  }
  EXPECT_THAT(resolved("https://www.example.org/"), testing::IsEmpty());

  // Only the loopback origin that a test names stands in for the web.
  test::set_env("VELLACORD_WEB_ORIGIN", "http://127.0.0.1:5000");
  EXPECT_THAT(resolved("http://127.0.0.1:5000/a"), testing::IsEmpty());
  EXPECT_THAT(error_of([&] { resolved("http://127.0.0.1:5001/"); }), HasSubstr("127.0.0.1"));
  test::set_env("VELLACORD_WEB_ORIGIN", "http://10.0.0.1");
  EXPECT_THAT(error_of([&] { resolved("http://10.0.0.1/"); }), HasSubstr("10.0.0.1"));
}

TEST(Outward, EveryHopIsChecked) {
  const Loopback server{[](auto&) { return redirect_to("http://127.0.0.2:9/"); }};
  test::set_env("VELLACORD_WEB_ORIGIN", server.origin());
  std::vector<std::string> targets;
  const auto refused = error_of([&] {
    send({.url = server.origin(),
          .outward_only = true,
          .on_redirect = [&](const std::string& target) { targets.push_back(target); }});
  });
  EXPECT_EQ(refused, "127.0.0.2 leads to 127.0.0.2, an address of this machine or its network");
  EXPECT_THAT(targets, testing::ElementsAre("http://127.0.0.2:9/"));
}

/// Sets the proxy variables to `variables` alone.
void set_proxy_environment(const Variables& variables) {
  for (const auto* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                           "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
    test::unset_env(name);
  }
  for (const auto& [name, value] : variables) test::set_env(name, value);
}

/// Whether curl, with `variables` as its whole environment and `transport` as its options, sends
/// a request for `url` to a proxy; nothing where curl is not installed. A direct connection goes
/// to a stand-in on this machine, whatever the host, so that none leaves it.
std::optional<bool> curl_uses_proxy(const Variables& variables, const Transport& transport,
                                    const std::string& url) {
  const Loopback direct{[](auto&) { return Loopback::Reply{.status = 204}; }};
  process::Command curl{.program = "curl",
                        .args = {"-s", "-o", "/dev/null", "-m", "5", "--connect-to",
                                 fmt::format("::127.0.0.1:{}", direct.port())},
                        .environment = {{"PATH", env::get("PATH")}},
                        .inherit_environment = false};
  if (transport.proxy) curl.args.insert(curl.args.end(), {"--proxy", *transport.proxy});
  if (transport.no_proxy) curl.args.insert(curl.args.end(), {"--noproxy", *transport.no_proxy});
  curl.args.push_back(url);
  for (const auto& [name, value] : variables) curl.environment[name] = value;
  try {
    process::run(curl);
  } catch (const process::Error& error) {
    if (error.kind() == process::Error::Kind::NotFound) return std::nullopt;
    throw;
  }
  return direct.requests().empty();
}

TEST(Outward, LibcurlConnectsOnlyWhereTheGuardLooked) {
  test::allow_program("curl");
  const Loopback proxy{[](auto&) { return Loopback::Reply{.status = 204}; }};
  const auto port = std::to_string(proxy.port());
  // A name that resolves nowhere, so that a direct request fails here before it leaves, and
  // documentation addresses, which the guard refuses whichever way they would go.
  const std::string name = "outside.invalid";
  const auto outside = fmt::format("http://{}:9/page", name);
  const std::string v4 = "http://192.0.2.1:9/";
  const std::string v6 = "http://[2001:db8::1]:9/";

  // The settings, and where curl sends the request; curl itself says so where it is installed.
  struct Case {
    Variables variables;
    bool proxied;
    std::string url;
    Transport transport = {};
  };
  const auto relay = proxy.origin();
  const Case cases[] = {
      {{{"http_proxy", relay}}, true, outside},
      {{{"http_proxy", "127.0.0.1:" + port}}, true, outside},
      {{{"HTTP_PROXY", relay}}, false, outside},
      {{{"all_proxy", relay}, {"no_proxy", name}}, false, outside},
      {{{"http_proxy", relay}, {"NO_PROXY", ".OUTSIDE.invalid."}}, false, outside},
      {{{"http_proxy", relay}, {"no_proxy", "example.org, \t" + name}}, false, outside},
      {{{"http_proxy", relay}, {"no_proxy", name + ":9"}}, true, outside},
      {{{"http_proxy", relay}, {"no_proxy", "127.0.0.0/8,x" + name}}, true, outside},
      // Only a list that is "*" alone names every host.
      {{{"http_proxy", relay}, {"no_proxy", "*"}}, false, outside},
      {{{"http_proxy", relay}, {"no_proxy", "example.org,*"}}, true, outside},
      {{{"http_proxy", relay}, {"no_proxy", " *"}}, true, outside},
      // A variable set but empty is passed over for the next name.
      {{{"http_proxy", ""}, {"all_proxy", relay}}, true, outside},
      {{{"https_proxy", ""}, {"HTTPS_PROXY", relay}}, true, "https://outside.invalid:9/"},
      {{{"http_proxy", relay}, {"no_proxy", ""}, {"NO_PROXY", name}}, false, outside},
      // The desk's own settings stand in place of the variables.
      {{{"http_proxy", relay}, {"no_proxy", "example.org"}},
       false,
       outside,
       {.no_proxy = "OUTSIDE.INVALID"}},
      {{{"http_proxy", relay}, {"no_proxy", name}}, true, outside, {.no_proxy = ""}},
      {{}, false, outside, {.proxy = relay, .no_proxy = name}},
      {{{"all_proxy", "http://127.0.0.1:9"}}, true, outside, {.proxy = relay}},
      {{{"http_proxy", relay}}, false, outside, {.proxy = ""}},
      // An IPv4 block's length, and IPv6 addresses matched as written.
      {{{"http_proxy", relay}, {"no_proxy", "192.0.2.0/24"}}, false, v4},
      {{{"http_proxy", relay}, {"no_proxy", "192.0.2.0/0"}}, true, v4},
      {{{"http_proxy", relay}, {"no_proxy", "192.0.2.1/abc"}}, false, v4},
      {{{"http_proxy", relay}, {"no_proxy", "192.0.2.1/33"}}, true, v4},
      {{{"http_proxy", relay}, {"no_proxy", "2001:DB8::1"}}, false, v6},
      {{{"http_proxy", relay}, {"no_proxy", "2001:db8::/32"}}, true, v6},
  };
  for (const auto& [variables, written, url, transport] : cases) {
    const auto seen = testing::PrintToString(variables) + " " + url;
    const bool proxied = curl_uses_proxy(variables, transport, url).value_or(written);
    set_proxy_environment(variables);
    const auto address = *Url::parse(url);
    EXPECT_EQ(proxy_for(address, transport).has_value(), proxied) << seen;
    // An address written out is refused here either way; a name goes where the check says.
    if (address.is_address_literal()) continue;
    const auto asked = proxy.requests().size();
    const auto failure =
        error_of([&] { send({.url = url, .outward_only = true, .transport = transport}); });
    EXPECT_EQ(!failure.contains("could not be resolved"), proxied) << seen << ": " << failure;
    if (proxied && address.scheme == "http") {
      ASSERT_EQ(proxy.requests().size(), asked + 1) << seen;
      EXPECT_EQ(proxy.requests().back().target, url) << seen;
    }
  }
}

/// A name other than "localhost" that this machine's hosts file gives 127.0.0.1.
std::optional<std::string> loopback_name() {
  const auto hosts = files::try_read("/etc/hosts").value_or("");
  for (const auto line : text::split(hosts, "\n")) {
    const auto words = text::words(line.substr(0, line.find('#')));
    if (words.empty() || words.front() != "127.0.0.1") continue;
    for (const auto word : std::span{words}.subspan(1)) {
      if (!word.contains("localhost")) return std::string{word};
    }
  }
  return std::nullopt;
}

// Run in a network and mount namespace of its own, whose name server reads every question and
// answers none.
TEST(Outward, ANameServerThatNeverAnswersHoldsNoRequestPastItsLimit) {
  constexpr std::string_view silent_names = "nameserver 127.0.0.1\n# it never answers\n";
  if (files::try_read("/etc/resolv.conf") != silent_names) {
    const auto resolver = test::sandbox() / "resolv.conf";
    files::write_whole(resolver, silent_names);
    const auto inner = fmt::format(
        "/usr/bin/unshare -mn /bin/sh -c '/usr/sbin/ip link set lo up && "
        "/usr/bin/mount --bind {} /etc/resolv.conf && exec /proc/{}/exe "
        "--gtest_filter=Outward.ANameServerThatNeverAnswersHoldsNoRequestPastItsLimit' >{} 2>&1",
        resolver.string(), ::getpid(), (test::sandbox() / "inner.log").string());
    if (std::system("/usr/bin/unshare -mn /bin/true 2>/dev/null") != 0) {
      GTEST_SKIP() << "no namespace of its own can be made here";
    }
    EXPECT_EQ(std::system(inner.c_str()), 0) << files::read(test::sandbox() / "inner.log");
    return;
  }
  const int silent = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{
      .sin_family = AF_INET, .sin_port = htons(53), .sin_addr = {htonl(INADDR_LOOPBACK)}};
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  std::promise<std::chrono::steady_clock::time_point> reached;
  const Loopback proxy{[&](const auto&) {
    reached.set_value(std::chrono::steady_clock::now());
    return Loopback::Reply{.body = "through"};
  }};
  // Through a proxy, which resolves the name itself, the request reaches it at once.
  test::set_env("http_proxy", proxy.origin());
  const auto started = std::chrono::steady_clock::now();
  const auto answer = send({.url = "http://names.example/", .outward_only = true});
  EXPECT_EQ(answer.body, "through");
  EXPECT_LT(reached.get_future().get() - started, 1s);

  // Without a proxy the lookup ends at the limit, and a stop ends it at once.
  test::set_env("http_proxy", "");
  test::set_env("all_proxy", "");
  auto asked = std::chrono::steady_clock::now();
  EXPECT_THAT(
      error_of([] { send({.url = "http://names.example/", .timeout = 1s, .outward_only = true}); }),
      HasSubstr("could not be resolved within 1000 ms"));
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
  std::stop_source source;
  std::jthread stopper{[&] {
    std::this_thread::sleep_for(200ms);
    source.request_stop();
  }};
  asked = std::chrono::steady_clock::now();
  EXPECT_THROW(send({.url = "http://names.example/",
                     .timeout = 1h,
                     .outward_only = true,
                     .stop = source.get_token()}),
               Stopped);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
  ::close(silent);
}

// Whoever was told to stop before the name was looked up waits for no answer.
TEST(Outward, AStopAskedForFirstEndsTheLookupAtOnce) {
  test::set_env("http_proxy", "");
  test::set_env("all_proxy", "");
  std::stop_source source;
  source.request_stop();
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_THROW(send({.url = "http://names.example/",
                     .timeout = 1h,
                     .outward_only = true,
                     .stop = source.get_token()}),
               Stopped);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
}

TEST(Outward, NoProxyIsSentIntoThisMachine) {
  const auto name = loopback_name();
  if (!name) GTEST_SKIP() << "no name of this machine's hosts file leads to 127.0.0.1";
  const Loopback inward{[](auto&) { return Loopback::Reply{}; }};
  const Loopback proxy{[](auto&) { return Loopback::Reply{.status = 204}; }};
  const auto url = fmt::format("http://{}:{}/inside", text::ascii_upper(*name), inward.port());
  const auto refused =
      fmt::format("{} leads to 127.0.0.1, an address of this machine or its network", *name);

  // Every proxy scheme that libcurl knows, whether it or the proxy resolves the name, and a proxy
  // on this machine that would fetch from it.
  const auto at = fmt::format("127.0.0.1:{}", proxy.port());
  for (const auto* scheme : {"", "http://", "https://", "socks://", "socks4://", "socks4a://",
                             "socks5://", "socks5h://", "SOCKS5H://"}) {
    const auto written = scheme + at;
    set_proxy_environment({{"http_proxy", written}});
    EXPECT_EQ(error_of([&] { send({.url = url, .outward_only = true}); }), refused) << written;
    EXPECT_EQ(error_of([&] {
                send({.url = url, .outward_only = true, .transport = {.proxy = written}});
              }),
              refused)
        << written;
  }
  EXPECT_THAT(inward.requests(), testing::IsEmpty());
  EXPECT_THAT(proxy.requests(), testing::IsEmpty());
}

// An address that libcurl reads otherwise than the mask, or not at all, is named where it was set,
// and the proxy hears nothing; curl on this machine reads each as the desk does.
TEST(Outward, AProxyThatCannotBeReadIsNamedAndHearsNothing) {
  test::allow_program("curl");
  const Loopback proxy{[](auto&) { return Loopback::Reply{.status = 204}; }};
  const auto at = fmt::format("@127.0.0.1:{}", proxy.port());
  // Each character of its password that stops it is named, and only those.
  const std::tuple<std::string, bool, std::string_view> written[] = {
      {"http://learner:Ab9q#Zx7w" + at, false, "its password holds a #; write it as %23"},
      {"learner:P@ssQz:w%40rd#1" + at, false,
       "its password holds a # and an @; write them as %23 and %40"},
      {"http://learner:Ab/9q" + at, false, "its password holds a /; write it as %2F"},
      {"socks5h://learner:Ab?9q x" + at, false,
       "its password holds a ? and a space; write them as %3F and %20"},
      {"http://learner:a@b.invalid/c?d#e" + at, false,
       "its password holds a #, a /, a ? and an @; write them as %23, %2F, %3F and %40"},
      {"http://learner:Ab9q#Zx7w", false,
       "not an address that can be read; write a #, /, ? or @ in its password as %23, %2F, %3F "
       "or %40"},
      {"http://learner:it's\\Sec9ret" + at, true, ""}};
  for (const auto& [address, readable, words] : written) {
    EXPECT_EQ(is_readable_proxy(address), readable) << address;
    set_proxy_environment({{"http_proxy", address}});
    const auto asked = proxy.requests().size();
    const auto curl =
        process::run({.program = "curl",
                      .args = {"-s", "-o", "/dev/null", "-m", "5", "http://names.invalid/"},
                      .environment = {{"PATH", env::get("PATH")}, {"http_proxy", address}},
                      .inherit_environment = false});
    EXPECT_EQ(proxy.requests().size() > asked, readable) << "curl with " << address;
    if (readable) continue;
    EXPECT_FALSE(curl.ok());
    for (const auto& transport : {Transport{}, Transport{.proxy = address}}) {
      try {
        send({.url = "http://names.invalid/", .outward_only = true, .transport = transport});
        ADD_FAILURE() << address;
      } catch (const Error& error) {
        EXPECT_EQ(error.kind(), Error::Kind::UnreadableProxy);
        EXPECT_THAT(
            error.what(),
            HasSubstr(transport.proxy ? "the proxy given for the request is not an address"
                                      : "the proxy of the environment variable http_proxy is "
                                        "not an address that can be read"));
        EXPECT_THAT(error.what(), testing::EndsWith(words));
        for (const auto* part : {"Ab9q", "Zx7w", "ssQz", "9q", "b.invalid"}) {
          EXPECT_FALSE(std::string_view{error.what()}.contains(part)) << error.what();
        }
      }
    }
    EXPECT_EQ(proxy.requests().size(), asked) << address;
  }
}

// libcurl sends a `%` that begins no escape as it stands, where npm and Node cannot decode the
// login at all: the desk refuses it as they would, naming the fix, and the proxy hears nothing.
// Escapes that they decode go as before.
TEST(Outward, AProxyLoginThatNpmCannotDecodeIsRefusedAndHearsNothing) {
  const Loopback proxy{[](auto&) { return Loopback::Reply{.status = 204}; }};
  const auto at = fmt::format("@127.0.0.1:{}", proxy.port());
  const std::string one = "its password holds a %; write it as %25";
  const std::pair<std::string, std::string> refused[] = {
      {"http://learner:Ab9q%Zx7w" + at, one},
      {"learner:Ab9q%" + at, one},
      {"http://learner:Ab9q%4" + at, one},
      // Escapes that spell no UTF-8.
      {"http://learner:Ab9q%FF%FE" + at, one},
      // A space the desk writes for npm itself, and only the `%` is named.
      {"http://learner:Ab 9q%Zx7w" + at, one},
      {"http://Ab9q%Zx7w" + at, one},
      {"http://le%rner:Ab9q" + at, "its user name holds a %; write it as %25"},
      {"http://learner:Ab9q#%Zx7w" + at,
       "its password holds a # and a %; write them as %23 and %25"}};
  for (const auto& [address, words] : refused) {
    set_proxy_environment({{"http_proxy", address}});
    EXPECT_EQ(error_of([&] { send({.url = "http://names.invalid/"}); }),
              "error sending request for url (http://names.invalid/): the proxy of the "
              "environment variable http_proxy is not an address that can be read: " +
                  words)
        << address;
  }
  EXPECT_THAT(proxy.requests(), testing::IsEmpty());

  for (const std::string password : {"Ab9q%25Zx7w", "Ab9q%C3%A9", "%41b9q"}) {
    set_proxy_environment({{"http_proxy", "http://learner:" + password + at}});
    EXPECT_EQ(send({.url = "http://names.invalid/"}).status, 204) << password;
  }
  EXPECT_EQ(proxy.requests().size(), 3u);
}

// npm takes a space or an `@` in a login as part of it, and sends it: the desk sends the same.
TEST(Outward, AProxyLoginWithASpaceOrAnAtReachesTheProxyAsNpmSendsIt) {
  const Loopback proxy{[](auto&) { return Loopback::Reply{.status = 204}; }};
  const auto at = fmt::format("@127.0.0.1:{}", proxy.port());
  for (const std::string password : {"Kx7wLe Qm4qPa:Zc5mYu", "p@ss word", " lead", "a%20b c"}) {
    const auto address = "http://learner:" + password + at;
    for (const auto& transport : {Transport{}, Transport{.proxy = address}}) {
      set_proxy_environment({{"http_proxy", address}});
      const auto asked = proxy.requests().size();
      EXPECT_EQ(send({.url = "http://names.invalid/", .outward_only = true, .transport = transport})
                    .status,
                204)
          << address;
      ASSERT_EQ(proxy.requests().size(), asked + 1) << address;
      const auto login = text::replace_all("learner:" + password, "%20", " ");
      EXPECT_EQ(proxy.requests().back().headers.at("proxy-authorization"),
                "Basic " + crypto::base64(login))
          << address;
    }
  }
}

TEST(Services, OnlyALoopbackAddressReplacesAnOrigin) {
  for (const auto* elsewhere :
       {"https://evil.example", "http://127.0.0.1.evil.example", "http://127.0.0.1@evil.example"}) {
    test::set_env("VELLACORD_GROQ_ORIGIN", elsewhere);
    EXPECT_EQ(services::groq.origin(), services::groq.default_origin);
  }
  test::set_env("VELLACORD_GROQ_ORIGIN", "http://127.0.0.1:8080/");
  EXPECT_EQ(services::groq.origin(), "http://127.0.0.1:8080");
}

TEST(Url, EncodesAndDecodes) {
  EXPECT_EQ(form_encode({{"q", "a b&ü"}, {"n", "1"}}), "q=a+b%26%C3%BC&n=1");
  EXPECT_EQ(percent_decode("%2e%2E/%zz%4"), "../%zz%4");
}

}  // namespace
}  // namespace reva::http
