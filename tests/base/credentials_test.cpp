#include "base/credentials.hpp"

#include <memory>
#include <optional>
#include <string>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "base/incoming.hpp"

namespace reva {
namespace {

struct Login {
  std::string user;
  std::optional<std::string> password;
};

/// The user and password that libcurl itself reads in an address, as it finds a proxy's.
std::optional<Login> curl_login(const std::string& address) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url{curl_url(), curl_url_cleanup};
  if (curl_url_set(url.get(), CURLUPART_URL, address.c_str(),
                   CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  const auto part = [&](CURLUPart which) -> std::optional<std::string> {
    char* value = nullptr;
    if (curl_url_get(url.get(), which, &value, 0) != CURLUE_OK) return std::nullopt;
    std::string kept{value};
    curl_free(value);
    return kept;
  };
  auto user = part(CURLUPART_USER);
  if (!user) return std::nullopt;
  return Login{*user, part(CURLUPART_PASSWORD)};
}

TEST(Credentials, APasswordIsMaskedWhereLibcurlReadsIt) {
  for (const std::string address : {
           "http://learner:it'sS3cret@127.0.0.1:9",
           "http://learner:back\\slash@proxy:3128/",
           "http://learner:tail\\@proxy:3128",
           R"(https://learner:q"uo"te@proxy.corp:3128)",
           "http://learner:a;b,c(d)e[f]{g}<h>=`i@proxy",
           "http://learner:with:colons@proxy",
           "http://learner:S3cret%40Pass@proxy:3128/@scope%2fname",
           "http://learner;auth=NTLM:pw@proxy",
           "http://:only-a-password@proxy",
           "HTTPS://Learner:Upper@Proxy:443",
           "socks5h://learner:s0cks@[::1]:1080",
           "http:///learner:three-slashes@proxy",
           "https://ghp_token@registry.example/",
           "learner:it'sNoScheme@10.0.0.1:8080",
           "learner:back\\slash@proxy:3128",
           "https-proxy=learner:pa=ss@proxy:3128",
       }) {
    const auto login = curl_login(address);
    ASSERT_TRUE(login) << address;
    const auto written = login->user + (login->password ? ":" + *login->password : "") + "@";
    const auto at = address.find(written);
    ASSERT_NE(at, std::string::npos) << address;
    const auto shown = address.substr(0, at) +
                       (login->password ? login->user + ":***@" : std::string{"***@"}) +
                       address.substr(at + written.size());
    EXPECT_EQ(incoming::report("through " + address + " for 5 s"), "through " + shown + " for 5 s");
  }
}

TEST(Credentials, APasswordGoesToTheLastAtWhetherOrNotLibcurlReadsIt) {
  // Whether libcurl reads the address at all: where it does, it may read another password.
  const std::pair<std::string, bool> passwords[] = {
      {"My#Secret1", false}, {"Ab9q#Zx7w", false}, {"P@ssQz:w%40rd#1", false}, {"Ab/9q#x", false},
      {"Ab9q?x/y", false},   {"a@b/c?d#e", true},  {"it's\\Sec9ret", true}};
  for (const auto& [password, read] : passwords) {
    for (const std::string scheme : {"http://", "socks5h://", ""}) {
      const auto address = scheme + "learner:" + password + "@127.0.0.1:3172";
      EXPECT_EQ(curl_login(address).has_value(), read) << address;
      const auto shown = scheme + "learner:***@127.0.0.1:3172";
      EXPECT_EQ(incoming::report("Unsupported proxy syntax in '" + address + "'."),
                "Unsupported proxy syntax in '" + shown + "'.");
      EXPECT_EQ(incoming::report("HTTPS_PROXY=" + address + "\n"), "HTTPS_PROXY=" + shown + "\n");
      EXPECT_EQ(login_end(address.substr(scheme.empty() ? 0 : scheme.size())),
                std::string{"learner:"}.size() + password.size());
    }
    // Cut short where a settings file's comment begins, the password has no `@` after it.
    const auto cut = password.substr(0, password.find('#'));
    if (read || cut.size() == password.size()) continue;
    EXPECT_EQ(incoming::report("https-proxy = \"http://learner:" + cut + "\" (from ~/.npmrc)"),
              "https-proxy = \"http://learner:***\" (from ~/.npmrc)");
  }
  // A space, which no address holds, does not end a password that its `@` has not ended yet.
  for (const std::string password : {"pass word", "it's a long one", "tab\there"}) {
    for (const std::string scheme : {"http://", "socks5h://"}) {
      const auto address = scheme + "learner:" + password + "@127.0.0.1:3172";
      EXPECT_FALSE(curl_login(address)) << address;
      const auto shown = scheme + "learner:***@127.0.0.1:3172";
      EXPECT_EQ(incoming::report("through " + address + " for 5 s"),
                "through " + shown + " for 5 s");
      EXPECT_EQ(incoming::report("https-proxy = \"" + address + "\" (from ~/.npmrc)\nnext@line"),
                "https-proxy = \"" + shown + "\" (from ~/.npmrc)\nnext@line");
    }
  }
  // Nor does one that leaves its word with what reads as a host and port, or a bare word after
  // an `@`: the login runs to the last `@` before the quote that closes the address.
  for (const std::string password : {"1234 5678x", "a@b Wr0ngPw", "99 bottles", "1 2", "a@b c@d"}) {
    const auto address = "http://learner:" + password + "@127.0.0.1:9";
    EXPECT_EQ(incoming::report("through " + address + " for 5 s"),
              "through http://learner:***@127.0.0.1:9 for 5 s");
    EXPECT_EQ(incoming::report("https-proxy = \"" + address + "\" (from /home/x@y/.npmrc)"),
              "https-proxy = \"http://learner:***@127.0.0.1:9\" (from /home/x@y/.npmrc)");
    EXPECT_EQ(incoming::report("HTTPS_PROXY=" + address + "\nnext@line"),
              "HTTPS_PROXY=http://learner:***@127.0.0.1:9\nnext@line");
    EXPECT_EQ(mask_address(address), "http://learner:***@127.0.0.1:9");
  }
  // Digits are a port only as many as a port has.
  EXPECT_EQ(incoming::report("http://learner:65536 http://learner:1234567"),
            "http://learner:*** http://learner:***");
}

TEST(Credentials, EveryPlaceASecretHidesIsMasked) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"through the proxy http://learner:S3cretPass@127.0.0.1:3999 for 5 s",
       "through the proxy http://learner:***@127.0.0.1:3999 for 5 s"},
      {R"(https-proxy = "http://learner:S3cret%40Pass@proxy:3128/" (from /home/a/.npmrc))",
       R"(https-proxy = "http://learner:***@proxy:3128/" (from /home/a/.npmrc))"},
      // A raw `@` in the password still ends only at the host's.
      {"socks5h://u:p@ss@host:1080", "socks5h://u:***@host:1080"},
      {"https://ghp_token@registry.example/", "https://***@registry.example/"},
      {"git+ssh://git@github.com:org/repo.git", "git+ssh://***@github.com:org/repo.git"},
      // An `@` in a path may be a password's: nothing but a reader that takes the address could
      // tell, so the mask goes to it.
      {"http://proxy:3128/a@b/c and http://learner:pw@h/ab@cd",
       "http://proxy:***@b/c and http://learner:***@cd"},
      {"HTTPS_PROXY=learner:S3cret@10.0.0.1:8080", "HTTPS_PROXY=learner:***@10.0.0.1:8080"},
      {"//registry.example/:_authToken=npm_abc123\n_auth = \"bGVhcm5lcjpwdw==\"",
       "//registry.example/:_authToken=***\n_auth = \"***\""},
      {R"({"//host/:_password":"c2VjcmV0","_authToken": 'x'})",
       R"({"//host/:_password":"***","_authToken": '***'})"},
      {"npm_config__auth=bGVhcm5lcjpwdw== NPM_CONFIG__AUTHTOKEN=npm_abc",
       "npm_config__auth=*** NPM_CONFIG__AUTHTOKEN=***"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(incoming::report(text), shown) << text;
}

TEST(Credentials, AnAddressShownWholeIsMaskedToItsLastAt) {
  const std::pair<std::string_view, std::string_view> values[] = {
      {"http://first.last:1 2@proxy.corp:3128", "http://first.last:***@proxy.corp:3128"},
      {"socks5h://u:p@ss word@[::1]:1080", "socks5h://u:***@[::1]:1080"},
      {"learner:x y@10.0.0.1:8080", "learner:***@10.0.0.1:8080"},
      {"https://tok en@registry.example/", "https://***@registry.example/"},
      {"http://learner:cut", "http://learner:***"},
      {"http://proxy.corp:3128/", "http://proxy.corp:3128/"},
  };
  for (const auto& [value, shown] : values) EXPECT_EQ(mask_address(value), shown) << value;
}

TEST(Credentials, TextWithoutASecretIsLeftAsItIs) {
  for (const std::string_view text :
       {"mail learner@example.com at 12:30", "git@host:repo.git", "the setting _authority = yes",
        "http://[::1]:8080/", "https://registry.example/@scope%2fname", "npm_config_authority=yes",
        "reached http://127.0.0.1:8888.", R"({"url":"http://127.0.0.1:8888","next":"x"})",
        "localhost:5173/@vite/client", "file:///home/a/b:c.txt", "github.com:org/repo.git",
        // An address that ends before a login could begin keeps the text after it.
        "reached http://127.0.0.1:8888 for learner@example.com",
        "\"http://proxy:3128\" (from learner@host)", "http://localhost:5173 as learner@desk",
        "http://proxy:3128/ then learner@example.com", "https://host.example and b@c"}) {
    EXPECT_EQ(incoming::report(text), text);
  }
}

}  // namespace
}  // namespace reva
