#include "base/secrets.hpp"

#include <thread>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "base/credentials.hpp"
#include "base/incoming.hpp"
#include "base/json.hpp"
#include "support/secret_forms.hpp"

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
    EXPECT_EQ(incoming::work(text), shown) << text;
    EXPECT_EQ(incoming::report(text), shown) << text;
  }
  // Given encoded, it is found decoded too, and encoded once more.
  remember("Lm9%40Tq%2Fw");
  EXPECT_EQ(incoming::work("Lm9@Tq/w, Lm9%40Tq%2Fw, Lm9%2540Tq%252Fw"), "***, ***, ***");
  // A JSON escape may stand for any character, past ASCII too, and a pair of them for one.
  remember("clé secrète 9");
  remember("Tk😀9-pair");
  const std::pair<std::string, std::string> escaped[] = {
      {R"(401 {"error":"\u0063\u006c\u00e9 secr\u00E8te 9"})", R"(401 {"error":"***"})"},
      {R"("Tk\ud83d\ude009-pair", "Tk\uD83D\uDE009-pair")", R"("***", "***")"},
      {R"(a lone half "Tk\ud83d9-pair" or "Tk\ude009-pair" is not it)",
       R"(a lone half "Tk\ud83d9-pair" or "Tk\ude009-pair" is not it)"},
  };
  for (const auto& [text, shown] : escaped) EXPECT_EQ(incoming::work(text), shown) << text;
  // Given with blanks around it, as a variable may hold it, it is found without them.
  remember(" Pz5kWq7N\n");
  EXPECT_EQ(incoming::work("key Pz5kWq7N."), "key ***.");
}

TEST(Secrets, ASecretIsMaskedAsTheReaderOfMarkdownReadsIt) {
  remember("sk_live_Zq9Rt4&Lp=8");
  remember(R"(Qv7"pw\Zm@4 x)");
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"(export sk\_live\_Zq9Rt4\&Lp\=8 now)", "export *** now"},
      {"&#115;&#107;&#95;live_Zq9Rt4&#x26;Lp&#X3d;8.", "***."},
      {"&#0000115;k&lowbar;live&UnderBar;Zq9Rt4&amp;Lp&equals;8", "***"},
      {R"(Qv7\"pw\\Zm\@4 x and Qv7&quot;pw&bsol;Zm&commat;4&#32;x)", "*** and ***"},
      // What a reader does not see, written as it stands or as a reference, is passed over.
      {"sk_live_\u200BZq9Rt4&Lp=8", "***"},
      {"sk\u00AD_live\u2060_Zq9\uFE0FRt4\u202E&Lp=8", "***"},
      {"sk\\_live&ZeroWidthSpace;\\_Zq9&zwj;Rt4&amp;Lp=8", "***"},
  };
  for (const auto& [text, shown] : cases) {
    EXPECT_EQ(incoming::work(text), shown) << text;
    EXPECT_EQ(incoming::report(text), shown) << text;
  }
  for (const std::string_view secret : {"sk_live_Zq9Rt4&Lp=8", R"(Qv7"pw\Zm@4 x)"}) {
    for (const auto& [how, text] : test::written_forms(secret)) {
      EXPECT_EQ(incoming::work(fmt::format("- `{}`\n", text)), "- `***`\n") << how;
    }
  }
}

TEST(Secrets, OnlyWhatReadsAsASecretIsRewritten) {
  remember("sk_live_Zq9Rt4&Lp=8");
  remember("study");
  // The escapes, references and invisible characters of the rest of a lesson stay byte for byte.
  const std::string_view lesson =
      "Call \\_\\_init\\_\\_ with a &amp; b &#42; c\u200B, \\\\ and &bogus; stay; ";
  EXPECT_EQ(incoming::work(fmt::format("{}sk\\_live\\_Zq9Rt4&amp;Lp=8 goes", lesson)),
            fmt::format("{}*** goes", lesson));
  // A secret's beginning is its first character: what comes before it is the text's.
  EXPECT_EQ(incoming::work("\u200Bsk_live_Zq9Rt4&Lp=8\u200B"), "\u200B***\u200B");
  // A value ordinary text may hold, however written, is masked only where it stands as a secret.
  EXPECT_EQ(incoming::work("Password: st&#117;d\u200By"), "Password: ***");
  for (const std::string_view text :
       {"we st&#117;dy, and stu\u200Bdy at &#115;tudy-3f2a9c1e",
        "sk_live_Zq9Rt4&Lp=9 is another key", "sk\\_live\\_Zq9Rt4&amp Lp=8 is not read as one"}) {
    EXPECT_EQ(incoming::work(text), text);
  }
}

TEST(Secrets, OnlyTheStringsOfAValueAreCleaned) {
  remember("1e+99Hx4k");
  Json value = json::parse(R"({"1e+99Hx4k":1e+99,"text":["it is 1e+99Hx4k",{"n":"1e+99Hx4k"}]})");
  incoming::work(value);
  EXPECT_EQ(json::write(value), R"({"1e+99Hx4k":1e+99,"text":["it is ***",{"n":"***"}]})");
  // A value text may hold by chance is masked only as the whole value of a field naming a secret.
  remember("study");
  value =
      json::parse(R"({"password":"study","key":"study","note":"study","args":{"apiKey":"study"}})");
  incoming::work(value);
  EXPECT_EQ(json::write(value),
            R"({"args":{"apiKey":"***"},"key":"study","note":"study","password":"***"})");
}

TEST(Secrets, AValueTextMayHoldByChanceIsMaskedOnlyWhereItStandsAsASecret) {
  remember("test");
  remember("study");
  remember("2027");
  remember("Correcthorse");
  const std::pair<std::string_view, std::string_view> caught[] = {
      {"http://learner:study@127.0.0.1:9", "http://learner:***@127.0.0.1:9"},
      {"https://test@registry.example/", "https://***@registry.example/"},
      {"x-api-key: test", "x-api-key: ***"},
      {"Authorization: Bearer test\r\n", "Authorization: Bearer ***\r\n"},
      {R"({"error":{"apiKey":"2027"}})", R"({"error":{"apiKey":"***"}})"},
      {R"(said \"api_key\": \"test\")", R"(said \"api_key\": \"***\")"},
      {"GEMINI_API_KEY=test.", "GEMINI_API_KEY=***."},
      {"/v1beta/models?key=2027&alt=sse", "/v1beta/models?key=***&alt=sse"},
      {"//registry.example/:_authToken=study", "//registry.example/:_authToken=***"},
      {"password: Correcthorse", "password: ***"},
      // A setting's value ends at any byte that cannot be part of it.
      {"`export API_KEY=test`", "`export API_KEY=***`"},
      {"see `?key=test` in the address", "see `?key=***` in the address"},
      {"key=test|grep x", "key=***|grep x"},
      {"tutor --api-key test --verbose", "tutor --api-key *** --verbose"},
      {R"(const apiKey = "test";)", R"(const apiKey = "***";)"},
      {"Password: study\nnext", "Password: ***\nnext"},
      {"DB_PASS=study\n", "DB_PASS=***\n"},
  };
  for (const auto& [text, shown] : caught) EXPECT_EQ(incoming::work(text), shown) << text;
  // The desk's ids, dates and paths, the learner's code and ordinary words pass as they are.
  for (const std::string_view text : {
           "a later quorum always meets the latest completed write",
           "test -f latest.log && tail latest.log",
           "study-3f2a9c1e, due 2027-01-02T09:00:00Z",
           "/home/learner/Documents/Vellacord study 2027.zip",
           "Let's test it: the key is a test, a token=test-case.",
           "Correcthorse is a horse, and correcthorsebattery is a phrase.",
           // Prose, and a word such as `key` that names an ordinary thing, hold no setting.
           "Key: test the exit status before you branch.",
           "Password: study the man page first",
           R"(d = {"key": "test"})",
           R"(const key = "test";)",
           "the cache key: test.",
           "the token: test.",
           "write to mailto:test@example.com or <MAILTO:study@example.com>",
           "a token=test-case and key=testing",
       }) {
    EXPECT_EQ(incoming::work(text), text);
    EXPECT_EQ(incoming::report(text), text);
  }
  // The logs read the login of every address, known or not; a secret is masked in one only there.
  EXPECT_EQ(incoming::work("mail study@2027.example, or study:2027@tutor.example"),
            "mail study@2027.example, or study:***@tutor.example");
}

TEST(Secrets, AValueLongerThanAWordOrANumberIsMaskedWhereverItStands) {
  remember("correcthorsebatterystaple");
  remember("4111111111111111");
  remember("Geschwindigkeit");
  remember("202701021230");
  EXPECT_EQ(incoming::work("it repeats correcthorsebatterystaple and 4111111111111111."),
            "it repeats *** and ***.");
  // As long as a word or a number may be, a value is one that text may hold by chance.
  for (const std::string_view text : {"die Geschwindigkeit", "at 202701021230 sharp"}) {
    EXPECT_EQ(incoming::work(text), text);
  }
}

TEST(Secrets, AShortValueIsLeftToTheReadingOfAddresses) {
  remember("k9z");
  remember("");
  EXPECT_EQ(incoming::work("k9z and k9z"), "k9z and k9z");
  EXPECT_EQ(incoming::report("http://learner:k9z@proxy:3128"), "http://learner:***@proxy:3128");
  // Four characters are counted as characters, not bytes.
  remember("äöü");
  EXPECT_EQ(incoming::work("äöü"), "äöü");
}

TEST(Secrets, AddressLoginsAreRememberedByTheirSecret) {
  remember_login("http://learner:Wq8 pz9Lk@proxy:3128");
  remember_login("https://ghp_Yt5tokenR@registry.example/");
  remember_login("https://registry.example/@scope%2fname");
  EXPECT_EQ(incoming::work("said Wq8 pz9Lk and ghp_Yt5tokenR; learner and scope%2fname stay"),
            "said *** and ***; learner and scope%2fname stay");
}

TEST(Secrets, TextsAreCleanedWhileSecretsArrive) {
  std::vector<std::jthread> threads;
  for (int thread = 0; thread < 4; ++thread) {
    threads.emplace_back([thread] {
      for (int round = 0; round < 200; ++round) {
        const auto secret = fmt::format("Zr{}x{}Kq7m", thread, round);
        remember(secret);
        EXPECT_EQ(incoming::work("[" + secret + "]"), "[***]");
      }
    });
  }
}

}  // namespace
}  // namespace reva::secrets
