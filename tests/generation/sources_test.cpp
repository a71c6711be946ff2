/*
 * Runs source gathering for a course against a pre-filled page cache and checks which pages
 * survive, in what order, and what is reported about the rest. Each test stores the pages that
 * should answer, sets up any search, then calls the gathering helper, which returns the kept URLs.
 * The full result stays in the fixture, so checks on substitutions, skips or the note must come
 * after that call.
 */
#include "generation/passes/sources.hpp"

#include "base/lists.hpp"
#include "fixture.hpp"
#include "support/loopback.hpp"

namespace reva::generator {
namespace {

using namespace testing;
using Urls = std::vector<std::string>;

/// No page can be fetched in a test, so those that should answer are put in the cache.
class Sources : public WithTutor {
 protected:
  // Hands the list back so that a test can name its expected pages by index.
  Urls published(Urls urls) {
    for (const auto& url : urls) researcher.store(url, {"Page", filler(200)});
    return urls;
  }

  Urls retrieved(std::string_view course_id, const Urls& primary_sources) {
    gathered = research_for(generator, course_id, "event loop", primary_sources, {});
    return lists::map(gathered.sources, &research::ResearchSource::url);
  }

  // Overwritten by each call of retrieved, so it holds the latest result only.
  research::Gathered gathered;
};

TEST_F(Sources, TheFiveMostSpecificPagesOfTheCoursesHostsAreKept) {
  const auto pages = published({"https://etcd.io", "https://etcd.io/a", "https://example.com/1/2/3",
                                "https://etcd.io/b/2", "https://etcd.io/c", "https://etcd.io/d",
                                "https://etcd.io/e/2/3", "https://etcd.io/f"});
  // Deeper paths come first and equal depths keep the order given: three segments, two, then /a,
  // /c and /d. That makes five, so /f and the bare host drop out, and example.com is left out
  // despite its three segments.
  EXPECT_THAT(retrieved("system-design", pages),
              ElementsAre(pages[6], pages[3], pages[1], pages[4], pages[5]));
  EXPECT_THAT(retrieved("no-such-course", pages), IsEmpty());
}

TEST_F(Sources, TooFewAreToppedUpFromBothSearches) {
  const auto pages = published({"https://web.dev/loop", "https://example.com/loop"});
  const test::Loopback searches{[&](const auto& asked) -> test::Loopback::Reply {
    if (asked.target == "/api/v1/search?locale=en-US&q=event+loop") {
      return {.body = R"({"documents": [{"mdn_url": "/en-US/docs/Web/Event_loop",
                                         "title": "Event loop", "summary": "The event loop."}]})"};
    }
    // Any other request counts as the web search and gets both pages, of which only the web.dev
    // one is on the course's hosts.
    const auto hit = [](const std::string& url) { return Json{{"url", url}, {"title", "Hit"}}; };
    return {.body = json::write(Json{{"results", lists::map(pages, hit)}})};
  }};
  test::set_env("VELLACORD_MDN_ORIGIN", searches.origin());
  researcher.set_search({.searxng_url = searches.origin(), .provider = search::Provider::Searxng});

  EXPECT_THAT(retrieved("javascript", {}), ElementsAre(pages[0]));
  // The stand-in for MDN is no source host, so its page gets as far as being tried.
  EXPECT_THAT(said.copy(),
              ElementsAre("research: web search suggested 1 page(s) on the subject's hosts",
                          HasSubstr("skipped " + searches.origin() + "/en-US/docs/Web/Event_loop"),
                          "research: retrieved 1 primary source(s), web.dev"));
}

TEST_F(Sources, ADeadManualPageIsReplacedByItsOwnCounterpart) {
  const std::string sed = "https://www.gnu.org/software/sed/manual/html_node/Overview.html";
  const std::string bash = "https://www.gnu.org/software/bash/manual/html_node/Quoting.html";
  const auto pages = published({"https://man7.org/linux/man-pages/man1/bash.1.html"});

  EXPECT_EQ(retrieved("linux-bash", {sed, bash}), pages);
  // Only the bash page's counterpart is in the cache, so it must be paired with the bash address
  // and not with sed's, which was asked for first.
  EXPECT_THAT(gathered.substitutions, ElementsAre(FieldsAre(bash, pages[0])));
  EXPECT_THAT(gathered.skipped, SizeIs(3));
}

TEST_F(Sources, FailuresAreReportedAndEndInANote) {
  researcher.set_search({.provider = search::Provider::Brave});
  retrieved("javascript", {"https://web.dev/a", "https://v8.dev/b", "https://web.dev/c"});
  const auto skipped = StartsWith("research: skipped https://");
  EXPECT_THAT(said.copy(),
              ElementsAre("research: web search failed, No Brave Search key is set.", skipped,
                          skipped, skipped, StartsWith("research: no primary sources could be")));
  // The two web.dev failures are named once, and v8.dev precedes it although it was asked for
  // second.
  EXPECT_THAT(research_note(gathered), HasSubstr("written: v8.dev, web.dev could not be reached."));
}

}  // namespace
}  // namespace reva::generator
