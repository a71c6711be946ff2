#include "research/search.hpp"

#include <gmock/gmock.h>

#include "base/crypto.hpp"
#include "base/text.hpp"
#include "research/search_settings.hpp"
#include "storage/config.hpp"
#include "support/bus.hpp"
#include "support/database.hpp"
#include "support/leaks.hpp"
#include "support/loopback.hpp"
#include "support/sandbox.hpp"

namespace reva::search {
namespace {

using test::error_of;
using test::Loopback;
using testing::StartsWith;

class Search : public testing::Test {
 protected:
  Search() {
    test::set_env("VELLACORD_BRAVE_ORIGIN", server.origin());
    test::set_env("VELLACORD_TAVILY_ORIGIN", server.origin());
  }

  std::string ask(Provider provider, std::size_t count = 1) {
    const std::vector<std::string> hosts{"a", "b", "c", "d"};
    return json::write(
        search({server.origin(), "b-key", "t-key", provider}, " x/y ", hosts, count, {}));
  }

  Guarded<Loopback::Reply> reply;
  Loopback server{[this](const Loopback::Request&) { return reply.copy(); }};
};

TEST_F(Search, EachProviderIsAskedInItsOwnWay) {
  const std::string hits = R"({"results":[{"title":"no address"},
    {"url":"u","title":"two\n lines","content":"c","description":"a <b>bold</b>er","engine":"e"},
    {"url":"beyond the count"}]})";
  const auto found = [](std::string_view snippet, std::string_view engine) {
    return json::write(
        std::vector{SearchResult{"two lines", "u", std::string{snippet}, std::string{engine}}});
  };
  reply.replace({.body = hits});
  EXPECT_EQ(ask(Provider::Searxng, 0), found("c", "e"));
  EXPECT_EQ(ask(Provider::Tavily), found("c", "tavily"));
  EXPECT_EQ(ask(Provider::Brave, 50), "[]");
  reply.replace({.body = R"({"web":)" + hits + "}"});
  EXPECT_EQ(ask(Provider::Brave), found("a bolder", "brave"));

  const auto asked = server.requests();
  const std::string query = "?q=x%2Fy+%28site%3Aa+OR+site%3Ab+OR+site%3Ac%29";
  EXPECT_EQ(asked.at(0).target, "/search" + query + "&format=json&safesearch=0");
  EXPECT_EQ(asked.at(1).headers.at("authorization"), "Bearer t-key");
  EXPECT_EQ(
      asked.at(1).body,
      R"({"query":"x/y","max_results":1,"api_key":"t-key","include_domains":["a","b","c","d"]})");
  EXPECT_EQ(asked.at(2).target, "/res/v1/web/search" + query + "&count=20");
  EXPECT_EQ(asked.at(2).headers.at("x-subscription-token"), "b-key");
}

TEST_F(Search, FailuresNameTheProvider) {
  const std::tuple<Provider, int, std::string> cases[] = {
      {Provider::Searxng, 403, "SearXNG refused the JSON API (403)."},
      {Provider::Searxng, 500,
       "SearXNG had a problem of its own: try again later (it answered 500 Internal Server "
       "Error)."},
      {Provider::Searxng, 404, "SearXNG answered 404 Not Found"},
      {Provider::Searxng, 200, "SearXNG returned unreadable JSON: "},
      {Provider::Brave, 422,
       "Brave Search did not accept the key: check it, or paste it again (it answered 422 "
       "Unprocessable Entity)."},
      {Provider::Tavily, 401, "Tavily did not accept the key: check it, or paste it again"},
      {Provider::Tavily, 429, "Tavily has had too many searches for now: try again later"}};
  for (const auto& [provider, status, text] : cases) {
    reply.replace({status, "<html>"});
    EXPECT_THAT(error_of([&] { ask(provider); }), StartsWith(text));
  }
  const auto failure = [](SearchConfig config) {
    return error_of([&] { search(config, "q", {}, 1, {}); });
  };
  EXPECT_EQ(failure({.provider = Provider::Brave}), "No Brave Search key is set.");
  EXPECT_THAT(failure({.searxng_url = "http://127.0.0.1:9", .provider = Provider::Searxng}),
              StartsWith("SearXNG could not be reached at http://127.0.0.1:9: "));
}

TEST_F(Search, SettingsAreCheckedTriedAndKept) {
  test::Desk desk;
  const auto choose = [](std::string provider, std::string address) {
    return Json{{"provider", provider}, {"searxngUrl", address}};
  };
  EXPECT_EQ(desk.rejection("test_search", {{"query", "q"}}), "Choose a search provider first.");
  EXPECT_EQ(desk.rejection("set_search_settings", choose("other", "")), "Unknown search provider.");
  EXPECT_EQ(desk.rejection("set_search_settings", choose("brave", "localhost:1")),
            "The SearXNG address must start with http:// or https://.");
  EXPECT_EQ(desk.rejection("set_search_key", {{"provider", "brave"}, {"value", "key\n"}}),
            "That does not look like an API key.");

  // A port that is not one is named as the fault; the address has no password to advise on.
  for (const auto* port : {"99999", "88a", "-1"}) {
    EXPECT_EQ(desk.rejection("set_search_settings",
                             choose("brave", fmt::format("http://127.0.0.1:{}", port))),
              "The SearXNG address has no port the desk can read after the colon of its host: "
              "write a number from 1 to 65535, as in http://127.0.0.1:8899.")
        << port;
  }
  // Each spelling is stored as the desk reads it, which the settings page mirrors.
  for (const auto& [typed, stored] : std::initializer_list<std::pair<const char*, const char*>>{
           {"http://127.0.0.1:9 ", "http://127.0.0.1:9"},
           {"http://127.0.0.1:9/", "http://127.0.0.1:9"},
           {" HTTP://127.0.0.1:9//", "http://127.0.0.1:9"},
           {"Https://Search.Example/Path/", "https://Search.Example/Path"},
           {"  ", "http://127.0.0.1:8899"}}) {
    EXPECT_EQ(desk.call("set_search_settings", choose("brave", typed))["searxng_url"], stored)
        << typed;
  }

  reply.replace({.body = R"({"results":[{"url":"u"}]})"});
  const Json chosen = desk.call("set_search_settings", choose(" SearXNG ", server.origin() + "//"));
  EXPECT_EQ(chosen["why"], "SearXNG is answering at " + server.origin());
  desk.restart();
  EXPECT_EQ(desk.call("test_search", {{"query", "q"}}).size(), 1);
  reply.replace({404});
  EXPECT_EQ(desk.call("get_search_settings")["available"], false);
}

TEST_F(Search, TheAddressPasswordIsKeptInTheKeyringAndShownNowhere) {
  const test::Keyring keyring;
  testing::internal::CaptureStderr();
  std::optional<test::Desk> desk{std::in_place};
  // libcurl takes a backslash as part of a password, as it stands.
  const std::string password = "S3cret\\Pass";
  const auto at = [](std::string_view origin, std::string_view secret) {
    return text::replace_all(origin, "http://", fmt::format("http://learner:{}@", secret));
  };
  const auto choose = [](std::string address) {
    return Json{{"provider", "searxng"}, {"searxngUrl", address}};
  };
  test::Places seen;
  const auto see = [&](std::string_view command, const Json& answer) {
    seen[std::string{command}] += json::write(answer);
  };

  // A server's results may quote its own login, as words from outside do.
  const Json quoting = {{"title", "learner:" + password},
                        {"url", at("http://127.0.0.1/", password)},
                        {"content", fmt::format("its password is {}.", password)}};
  reply.replace({.body = json::write(Json{{"results", {quoting}}})});
  const Json chosen = desk->call("set_search_settings", choose(at(server.origin(), password)));
  see("set_search_settings", chosen);
  EXPECT_EQ(chosen["searxng_url"], at(server.origin(), "***"));
  EXPECT_EQ(keyring.find("searxng_login_api_key"), at(server.origin(), password));
  const auto search_sent = [&](std::string_view secret) {
    see("test_search", desk->call("test_search", {{"query", "q"}}));
    return server.requests().back().headers["authorization"] ==
           "Basic " + crypto::base64(fmt::format("learner:{}", secret));
  };
  desk->restart();
  EXPECT_TRUE(search_sent(password));
  EXPECT_EQ(seen["test_search"],
            R"([{"engine":"","snippet":"its password is ***.","title":"learner:***",)"
            R"("url":"http://learner:***@127.0.0.1/"}])");
  // Saved again as the settings showed it, masked, or edited around the mask, the address keeps
  // its password: the mask is never taken for one.
  see("set_search_settings",
      desk->call("set_search_settings", choose(chosen["searxng_url"].get<std::string>())));
  EXPECT_TRUE(search_sent(password));
  see("searxng_status", desk->call("searxng_status"));
  const auto other_name = text::replace_all(server.origin(), "127.0.0.1", "localhost");
  const Json edited = desk->call("set_search_settings", choose(at(other_name, "***")));
  EXPECT_EQ(edited["searxng_url"], at(other_name, "***"));
  EXPECT_EQ(keyring.find("searxng_login_api_key"), at(other_name, password));
  EXPECT_TRUE(search_sent(password));

  // An address that libcurl cannot read, or reads with another login than the mask finds, is
  // refused, and nothing of it is shown.
  const auto unreadables = {"My#Secret1", "Ab/9q", "Ab9q?x", "P@ssQz:w%40rd#1", "a@b/c?d#e"};
  for (const auto* unreadable : unreadables) {
    seen[unreadable] =
        desk->rejection("set_search_settings", choose(at(server.origin(), unreadable)));
    EXPECT_EQ(seen[unreadable],
              "The SearXNG address is not one the desk can read. Write a #, /, ? or @ in its "
              "password as %23, %2F, %3F or %40.");
  }
  EXPECT_TRUE(search_sent(password));
  // Where the desk keeps no password for the mask to stand for, the address asks for one.
  desk->call("set_search_settings", choose(server.origin()));
  EXPECT_EQ(desk->rejection("set_search_settings", choose(at(server.origin(), "***"))),
            "The SearXNG address holds *** where its password goes, and the desk keeps none to put "
            "there: write the password itself.");
  EXPECT_EQ(keyring.find("searxng_login_api_key"), std::nullopt);
  EXPECT_EQ(desk->call("get_search_settings")["searxng_url"], server.origin());

  desk->call("set_search_settings", choose(at("http://127.0.0.1:9", password)));
  seen["a failed search"] = desk->rejection("test_search", {{"query", "q"}});
  EXPECT_THAT(seen["a failed search"],
              StartsWith("SearXNG could not be reached at http://learner:***@127.0.0.1:9: "));
  seen["the archive"] = files::read(desk->call("export_profile")["path"].get<std::string>());
  desk.reset();
  seen["the log"] = testing::internal::GetCapturedStderr();
  seen["the database"] = test::database_bytes();
  EXPECT_THAT(test::places_holding(seen, password), testing::IsEmpty());
  for (const auto* unreadable : unreadables) {
    EXPECT_THAT(test::places_holding(seen, unreadable), testing::IsEmpty()) << unreadable;
  }
}

TEST_F(Search, AnAddressStoredWithItsPasswordHasItMovedToTheKeyringAndKeptToThatAddress) {
  const test::Keyring keyring;
  std::optional<test::Desk> desk{std::in_place};
  const auto store = [&](const std::string& address) {
    desk.reset();
    Connection db{test::Desk::database_file()};
    db::set_config(db, "search_provider", "searxng");
    db::set_config(db, "searxng_url", address);
  };
  const auto authorization = [&] {
    desk.emplace();
    EXPECT_EQ(desk->call("test_search", {{"query", "q"}}).size(), 1);
    return server.requests().back().headers["authorization"];
  };
  const auto address = text::replace_all(server.origin(), "http://", "http://learner:S3cretPass@");
  reply.replace({.body = R"({"results":[{"url":"u"}]})"});

  store(address);
  EXPECT_EQ(authorization(), "Basic " + crypto::base64("learner:S3cretPass"));
  // Gone from the file at once, while the desk runs.
  EXPECT_THAT(test::database_bytes(), testing::Not(testing::HasSubstr("S3cretPass")));
  desk.reset();
  EXPECT_EQ(keyring.find("searxng_login_api_key"), address);
  EXPECT_THAT(test::database_bytes(), testing::Not(testing::HasSubstr("S3cretPass")));
  // Another address, as an archive brings it, is not given the login.
  store(text::replace_all(server.origin(), "127.0.0.1", "localhost"));
  EXPECT_EQ(authorization(), "");
}

TEST_F(Search, ASaveThatFailsHalfWayStoresNothing) {
  auto db = test::seeded_database();
  db.run_script(
      "CREATE TRIGGER full BEFORE INSERT ON config WHEN NEW.key = 'searxng_url' "
      "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  EXPECT_EQ(error_of([&] { save(db, Provider::Brave, ""); }), "sqlite error: disk full");
  EXPECT_EQ(db::get_config(db, "search_provider"), std::nullopt);
}

}  // namespace
}  // namespace reva::search
