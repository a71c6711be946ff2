#include "base/credentials.hpp"

#include <gtest/gtest.h>

namespace reva {
namespace {

TEST(Credentials, EveryPlaceASecretHidesIsMasked) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"through the proxy http://learner:S3cretPass@127.0.0.1:3999 for 5 s",
       "through the proxy http://learner:***@127.0.0.1:3999 for 5 s"},
      {R"(https-proxy = "http://learner:S3cret%40Pass@proxy:3128/" (from /home/a/.npmrc))",
       R"(https-proxy = "http://learner:***@proxy:3128/" (from /home/a/.npmrc))"},
      // A raw `@` in the password still ends only at the host's.
      {"socks5h://u:p@ss@host:1080", "socks5h://u:***@host:1080"},
      {"https://ghp_token@registry.example/", "https://***@registry.example/"},
      {"HTTPS_PROXY=learner:S3cret@10.0.0.1:8080", "HTTPS_PROXY=learner:***@10.0.0.1:8080"},
      {"//registry.example/:_authToken=npm_abc123\n_auth = \"bGVhcm5lcjpwdw==\"",
       "//registry.example/:_authToken=***\n_auth = \"***\""},
      {R"({"//host/:_password":"c2VjcmV0","_authToken": 'x'})",
       R"({"//host/:_password":"***","_authToken": '***'})"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(mask_credentials(text), shown) << text;
}

TEST(Credentials, TextWithoutASecretIsLeftAsItIs) {
  for (const std::string_view text :
       {"mail learner@example.com at 12:30", "git@host:repo.git", "http://proxy:3128/a@b",
        "the setting _authority = yes", "http://[::1]:8080/", "C:\\Users\\a@b"}) {
    EXPECT_EQ(mask_credentials(text), text);
  }
}

}  // namespace
}  // namespace reva
