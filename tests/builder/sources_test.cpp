/*
 * Checks the verification of a course's cited addresses against a real HTTP server on the loopback
 * interface, and the rule that decides whether an address belongs to the course's hosts.
 * verify_sources returns one result per citation in topic order, while the server's record of
 * requests shows what was really fetched.
 */
#include "builder/sources.hpp"

#include <gmock/gmock.h>

#include "custom/normalize.hpp"
#include "support/loopback.hpp"
#include "support/own_class.hpp"
#include "support/sandbox.hpp"

namespace reva::class_builder {
namespace {

using namespace testing;
using test::Loopback;

class Verifying : public Test {
 protected:
  static Loopback::Reply serve(const Loopback::Request& request) {
    if (request.path == "/ok") return {200, "fine"};
    // Refuses HEAD but answers other methods, so a check that gave up after a failed HEAD would
    // call a good page unreachable.
    if (request.path == "/get-only") return {request.method == "HEAD" ? 405 : 200, "fine"};
    return {404};
  }

  domain::custom::CourseDraft draft_citing(std::vector<std::vector<std::string>> sources) {
    auto draft = test::valid_draft();
    draft.source_hosts = {"127.0.0.1"};
    // Cuts the course down to one topic per list, so the first list belongs to ownership and the
    // second to borrowing.
    draft.topics.resize(sources.size());
    for (std::size_t at = 0; at < sources.size(); ++at) {
      draft.topics[at].curriculum.primary_sources = sources[at];
    }
    return draft;
  }

  std::string url(std::string_view path) const { return server.origin().append(path); }

  // Members are destroyed in reverse order, so the researcher goes before the server it talks to.
  Loopback server{serve};
  research::Researcher researcher;
};

TEST_F(Verifying, EachAddressIsOnTheHostsAndAnswersOrNot) {
  test::set_env("VELLACORD_WEB_ORIGIN", server.origin());
  const auto port = std::to_string(server.port());
  const auto draft = draft_citing({
      {url("/ok"), url("/get-only"), url("/gone")},
      {url("/ok"), "HTTP://127.0.0.1:" + port + "/ok", "https://127.0.0.10/ok",
       "ftp://127.0.0.1/ok"},
  });
  const auto checks = verify_sources(researcher, draft, {});
  std::vector<std::string> states;
  for (const auto& check : checks) states.push_back(check.topic + " " + check.state);
  EXPECT_THAT(states,
              ElementsAre("ownership reachable", "ownership reachable", "ownership unreachable",
                          "borrowing reachable", "borrowing off-host", "borrowing off-host",
                          "borrowing off-host"));
  EXPECT_THAT(checks, Each(Field(&domain::custom::SourceCheck::accepted, false)));

  // One request for an address however many topics cite it, and none for one off the hosts.
  std::size_t asked_ok = 0;
  // Adding the comparison counts one for each match; /ok is cited by both topics.
  for (const auto& request : server.requests()) asked_ok += request.path == "/ok";
  EXPECT_EQ(asked_ok, 1);
}

TEST(OnCourseHost, SubdomainsCountAndLookalikesDoNot) {
  const std::vector<std::string> hosts{"rust-lang.org"};
  EXPECT_TRUE(on_course_host(hosts, "https://doc.rust-lang.org/book/"));
  EXPECT_TRUE(on_course_host(hosts, "https://a.b.rust-lang.org/"));
  // The user name and the port are set aside before the host is compared.
  EXPECT_TRUE(on_course_host(hosts, "https://user@rust-lang.org:8443/x"));
  // The name ends in the same letters, but a subdomain needs a dot before the host.
  EXPECT_FALSE(on_course_host(hosts, "https://evilrust-lang.org/"));
  EXPECT_FALSE(on_course_host(hosts, "rust-lang.org/book"));
}

}  // namespace
}  // namespace reva::class_builder
