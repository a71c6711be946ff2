#include "research/researcher.hpp"

#include <future>

#include <gmock/gmock.h>

#include "base/text.hpp"
#include "catalog/catalog.hpp"
#include "support/loopback.hpp"
#include "support/sandbox.hpp"

namespace reva::research {
namespace {

using namespace std::chrono_literals;
using test::Loopback;

std::string words(std::size_t count) {
  return text::join(std::vector<std::string>(count, "word"), " ");
}

class Fetching : public testing::Test {
 protected:
  Fetching() {
    catalog::register_custom({.id = "custom-local", .source_hosts = {"127.0.0.1"}}, {});
    test::set_env("VELLACORD_WEB_ORIGIN", server.origin());
  }
  ~Fetching() override {
    release_.set_value();
    catalog::unregister_custom("custom-local");
  }

  Loopback::Reply serve(const Loopback::Request& request) const {
    const auto& path = request.path;
    if (path == "/page") return {200, "<title>Guide</title><p>" + words(900), "text/html"};
    if (path == "/notes") return {200, words(120), "text/markdown"};
    if (path == "/nul") {
      return {200, "<p>" + words(150) + " &#0; raw " + std::string(1, '\0') + " end</p>",
              "text/html"};
    }
    if (path == "/thin") return {200, words(119), "text/plain"};
    if (path == "/data") return {200, words(200), "Application/JSON"};
    if (path == "/huge") return {200, words(1'000'000), "text/plain"};
    if (path == "/endless") {
      // More than a page can use, and then nothing until the test is over.
      return {.content_type = "text/plain", .stream = [released = released_](const auto& send) {
                send(words(600'000));
                released.wait();
              }};
    }
    if (path == "/away") return {.status = 302, .headers = {{"Location", elsewhere("/page")}}};
    if (path == "/plain") return {.status = 302, .headers = {{"Location", unnamed("/page")}}};
    if (path == "/inward") {
      return {.status = 301, .headers = {{"Location", "https://127.0.0.1:9/page"}}};
    }
    if (path == "/no-head") return {request.method == "HEAD" ? 405 : 200, "hello"};
    return {404};
  }

  std::string url(std::string_view path) const { return server.origin().append(path); }
  std::string elsewhere(std::string_view path) const {
    return fmt::format("http://localhost:{}{}", server.port(), path);
  }
  /// On the same source host as `server`, but not named as a stand-in for the web.
  std::string unnamed(std::string_view path) const { return other.origin().append(path); }
  std::expected<ResearchSource, std::string> fetch(const std::string& address) const {
    return researcher.fetch_hinted({{address}}, {}).at(0).outcome;
  }

  std::promise<void> release_;
  const std::shared_future<void> released_ = release_.get_future().share();
  Researcher researcher;
  // Made first, so that it is whole before `server`'s thread can ask it for its address.
  Loopback other{[this](const Loopback::Request& request) { return serve(request); }};
  Loopback server{[this](const Loopback::Request& request) { return serve(request); }};
};

TEST_F(Fetching, AnswersInOrderWithBoundedExcerpts) {
  const auto fetched =
      researcher.fetch_hinted({{url("/page ")}, {url("/notes")}, {url("/huge")}}, {});
  const auto page = fetched.at(0).outcome.value();
  EXPECT_EQ(page.url, url("/page"));
  EXPECT_EQ(page.title, "Guide");
  EXPECT_EQ(page.excerpt, words(700));
  EXPECT_EQ(fetched.at(1).outcome.value().title, "127.0.0.1");
  EXPECT_EQ(fetched.at(2).outcome.value().words, 600'000 / 5);
  EXPECT_TRUE(server.requests().at(0).headers.at("user-agent").starts_with("vellacord-desk/0.1 ("));
}

TEST_F(Fetching, APageHoldsNoNul) {
  EXPECT_THAT(fetch(url("/nul")).value().excerpt, testing::EndsWith("word \uFFFD raw \uFFFD end"));
}

TEST_F(Fetching, StopsReadingWhatAPageCannotUse) {
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(fetch(url("/endless")).value().words, 600'000 / 5);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST_F(Fetching, SaysWhyAPageIsOfNoUse) {
  const std::pair<std::string, std::string> cases[] = {
      {elsewhere("/page"), " is not on the credible-source allowlist"},
      {unnamed("/page"), " is not read: sources are read over https only"},
      {"https://127.0.0.1:9/",
       " could not be fetched: 127.0.0.1 leads to 127.0.0.1, an address "
       "of this machine or its network"},
      {url("/missing"), " returned 404 Not Found"},
      {url("/away"), " redirected off the allowlist to " + elsewhere("/page")},
      {url("/plain"), " redirected to " + unnamed("/page") + ", which is not https"},
      {url("/inward"), " could not be fetched: 127.0.0.1 leads to 127.0.0.1"},
      {url("/data"), " is not a readable document (application/json)"},
      {url("/thin"), " yielded only 119 readable words"}};
  for (const auto& [address, reason] : cases) {
    const auto outcome = fetch(address);
    ASSERT_FALSE(outcome) << address;
    EXPECT_THAT(outcome.error(), testing::StartsWith(address + reason));
    EXPECT_FALSE(researcher.cached(address));
  }
}

TEST_F(Fetching, APageIsAskedForOnceInSixHours) {
  EXPECT_TRUE(fetch(url("/page")));
  EXPECT_TRUE(fetch(url("/page")));
  EXPECT_TRUE(researcher.url_resolves(url("/page"), {}));
  EXPECT_EQ(server.requests().size(), 1);

  researcher.store(url("/page"), {"Stale", words(200)}, Researcher::Clock::now() - 6h);
  EXPECT_EQ(fetch(url("/page")).value().title, "Guide");
}

TEST_F(Fetching, ALinkResolvesByHeadOrElseByGet) {
  EXPECT_TRUE(researcher.url_resolves(url("/no-head"), {}));
  for (const auto& dead : {url("/missing"), std::string{"127.0.0.1/page"}}) {
    EXPECT_FALSE(researcher.url_resolves(dead, {})) << dead;
  }
}

TEST_F(Fetching, NeitherALinkNorItsRedirectsReachIntoThisMachine) {
  for (const auto& inward : {unnamed("/page"), elsewhere("/page"), url("/plain"),
                             std::string{"http://[::1]:9/"}, std::string{"http://0.0.0.0:9/"}}) {
    EXPECT_FALSE(researcher.url_resolves(inward, {})) << inward;
  }
  EXPECT_THAT(other.requests(), testing::IsEmpty());
  EXPECT_THAT(server.requests(), testing::SizeIs(1));  // the first hop of "/plain"
}

}  // namespace
}  // namespace reva::research
