#include "base/secrets.hpp"

#include <thread>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "base/credentials.hpp"
#include "base/json.hpp"

namespace reva::secrets {
namespace {

// The secrets of each test are its own: what one remembers, every later text is cleaned of.

TEST(Secrets, ASecretIsMaskedHoweverATextWritesIt) {
  remember(R"(Qv7"pw\Zm@4 x)");
  const std::pair<std::string, std::string> cases[] = {
      {R"(as it stands: Qv7"pw\Zm@4 x.)", "as it stands: ***."},
      {"encoded: Qv7%22pw%5CZm%404%20x and qv: Qv7%22pw%5cZm%404%20x", "encoded: *** and qv: ***"},
      {"partly: Qv7\"pw%5CZm@4%20x", "partly: ***"},
      {R"(in JSON: {"error":"Qv7\"pw\\Zm@4 x"})", R"(in JSON: {"error":"***"})"},
      {R"(escaped as \u0022: Qv7\u0022pw\u005cZm@4 x)", R"(escaped as \u0022: ***)"},
  };
  for (const auto& [text, shown] : cases) {
    EXPECT_EQ(mask_secrets(text), shown) << text;
    EXPECT_EQ(mask_credentials(text), shown) << text;
  }
  // Given encoded, it is found decoded too, and encoded once more.
  remember("Lm9%40Tq%2Fw");
  EXPECT_EQ(mask_secrets("Lm9@Tq/w, Lm9%40Tq%2Fw, Lm9%2540Tq%252Fw"), "***, ***, ***");
  // Given with blanks around it, as a variable may hold it, it is found without them.
  remember(" Pz5kWq\n");
  EXPECT_EQ(mask_secrets("key Pz5kWq."), "key ***.");
}

TEST(Secrets, JsonStaysJsonAndOnlyItsStringsAreCleaned) {
  remember("1e+99");
  remember("Hx4,\"k\":");
  const std::string json = R"({"k":1e+99,"text":"it is 1e+99","also":"Hx4,\"k\":1"})";
  const auto cleaned = mask_secrets_in_json(json);
  EXPECT_EQ(cleaned, R"({"k":1e+99,"text":"it is ***","also":"***1"})");
  EXPECT_TRUE(json::try_parse(cleaned).has_value());
}

TEST(Secrets, AShortValueIsLeftToTheReadingOfAddresses) {
  remember("k9z");
  remember("");
  EXPECT_EQ(mask_secrets("k9z and k9z"), "k9z and k9z");
  EXPECT_EQ(mask_credentials("http://learner:k9z@proxy:3128"), "http://learner:***@proxy:3128");
  // Four characters are counted as characters, not bytes.
  remember("äöü");
  EXPECT_EQ(mask_secrets("äöü"), "äöü");
}

TEST(Secrets, AddressLoginsAreRememberedByTheirSecret) {
  remember_login("http://learner:Wq8 pz9@proxy:3128");
  remember_login("https://ghp_Yt5tokenR@registry.example/");
  remember_login("https://registry.example/@scope%2fname");
  EXPECT_EQ(mask_secrets("said Wq8 pz9 and ghp_Yt5tokenR; learner and scope%2fname stay"),
            "said *** and ***; learner and scope%2fname stay");
}

TEST(Secrets, TextsAreCleanedWhileSecretsArrive) {
  std::vector<std::jthread> threads;
  for (int thread = 0; thread < 4; ++thread) {
    threads.emplace_back([thread] {
      for (int round = 0; round < 200; ++round) {
        const auto secret = fmt::format("Zr{}x{}Kq", thread, round);
        remember(secret);
        EXPECT_EQ(mask_secrets("[" + secret + "]"), "[***]");
      }
    });
  }
}

}  // namespace
}  // namespace reva::secrets
