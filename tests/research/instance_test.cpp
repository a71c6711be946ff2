#include "research/searxng/instance.hpp"

#include <gmock/gmock.h>

#include "research/searxng/home.hpp"
#include "support/desk.hpp"
#include "support/loopback.hpp"
#include "support/sandbox.hpp"

namespace reva::searxng {
namespace {

using test::Loopback;

/// An install whose "server" only shows that it lives, and names its proxy as a server may; a
/// loopback server answers in its name.
void pretend_installed(const Home& home) {
  files::make_folders(home.environment() / "bin");
  files::make_folders(home.source() / "searx");
  files::write_whole(home.source() / "searx/version_frozen.py", "VERSION_STRING = \"2026.1+a\"\n");
  files::write_whole(home.marker(), "");
  files::write_whole(home.environment() / "bin/python", R"(#!/bin/sh
    trap 'rm "$HOME/alive"; exit' TERM
    echo "serving on $SEARXNG_PORT${https_proxy:+ through $https_proxy}"; touch "$HOME/alive"
    while [ -e "$HOME/alive" ]; do sleep 0.1; done)",
                     files::executable);
}

bool is_alive() { return files::exists(test::home() / "alive"); }

TEST(Searxng, OutlivesTheDeskAndIsStoppedByTheNext) {
  const Loopback server{[](auto&) { return Loopback::Reply{is_alive() ? 200 : 503}; }};
  test::set_env("https_proxy", "http://learner:S3cretPass@127.0.0.1:9");
  test::Desk desk;
  const auto point_at = [&](const std::string& address) {
    desk.call("set_search_settings", {{"provider", "none"}, {"searxngUrl", address}});
  };
  point_at("http://search.example");
  EXPECT_EQ(desk.rejection("searxng_start"),
            "The desk is pointed at http://search.example, which is not this machine.");
  point_at(server.origin());
  EXPECT_EQ(desk.rejection("searxng_start"), "SearXNG is not installed on this machine.");

  pretend_installed({test::home() / ".orvane/searxng"});
  const auto started = json::from_value<Status>(desk.call("searxng_start"));
  EXPECT_TRUE(started.running && started.shared_with_orvane && started.json_enabled);
  EXPECT_EQ(started.version, "2026.1+a");
  EXPECT_EQ(started.log_tail,
            fmt::format("serving on {} through http://learner:***@127.0.0.1:9", server.port()));

  desk.restart();
  EXPECT_EQ(desk.call("searxng_status")["pid"], started.pid.value());
  EXPECT_TRUE(desk.call("searxng_stop")["pid"].is_null());
  EXPECT_TRUE(test::eventually([] { return !is_alive(); }));
}

TEST(Searxng, AStrangerWithTheRecordedIdIsLeftAlone) {
  const Home home = own_home();
  pretend_installed(home);
  const process::Child stranger{{"sleep", {"600"}}, {}};
  files::write_whole(home.pid_file(), std::to_string(stranger.pid()));

  EXPECT_EQ(status("http://127.0.0.1:9", {}).pid, std::nullopt);
  EXPECT_FALSE(stop());
  EXPECT_FALSE(files::exists(home.pid_file()));
  EXPECT_EQ(stranger.wait_for(std::chrono::milliseconds{50}), std::nullopt);
}

TEST(Searxng, AFailedInstallIsReportedAndStartsNothing) {
  const Loopback hosting{[](auto&) { return Loopback::Reply{404}; }};
  test::set_env("VELLACORD_GITHUB_ORIGIN", hosting.origin());
  test::Desk desk;
  const Json steps = desk.call("searxng_install");
  EXPECT_THAT(json::text_at(steps, "/0/output").value(),
              testing::EndsWith("answered 404 Not Found"));
  EXPECT_EQ(desk.next_event("searxng:steps"), steps);
  EXPECT_EQ(desk.call("searxng_status")["installed"], false);
  EXPECT_EQ(json::bool_at(desk.call("install_uv"), "/0/ok"), false);
}

TEST(Searxng, OnlyThisMachineHasALocalPort) {
  const std::pair<const char*, std::optional<int>> cases[] = {{"http://127.0.0.1:8899/", 8899},
                                                              {"https://LOCALHOST", 443},
                                                              {"http://[::1]:9000", 9000},
                                                              {"http://10.0.0.2:8899", {}},
                                                              {"no address", {}}};
  for (const auto& [address, port] : cases) EXPECT_EQ(local_port(address), port) << address;
}

}  // namespace
}  // namespace reva::searxng
