#include <atomic>
#include <thread>

#include <gmock/gmock.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/crypto.hpp"
#include "base/scope_exit.hpp"
#include "base/text.hpp"
#include "support/sandbox.hpp"
#include "video/tools/installs.hpp"
#include "video/tools/layout.hpp"

namespace reva::video::tools {
namespace {

using namespace testing;

/// A Node that stands in for npm and HyperFrames: `npm ci` lays out the package, the entry answers
/// the version in the file `says`, and `browser ensure` puts a shell in the cache when `ensure` is
/// there; with `stalls`, it spins on as a download that hears nothing does, deaf to a soft stop.
struct Packages : Test {
  Packages() {
    const auto here = test::sandbox();
    const auto package = hyperframes_package(data_dir);
    const auto shell = chrome_places(desk_chrome_cache(data_dir), chrome_build())[0];
    files::write_whole(here / "says", std::string{hyperframes_release});
    files::make_folders(here / "node/bin");
    files::write_whole(here / "node/bin/node",
                       fmt::format(R"sh(#!/bin/sh
[ "$1" = --version ] && echo v24.21.0 && exit 0
case "$2" in
  ci) mkdir -p "{0}/bin" && echo '{{"version":"'"$(cat "{1}/says")"'"}}' > "{0}/package.json" &&
      touch "{0}/bin/hyperframes.mjs" && mkdir -p npm-cache && echo "added 124 packages" ;;
  --version) cat "{1}/says" ;;
  telemetry) echo "no telemetry here" >&2; exit 1 ;;
  browser) echo "$HTTPS_PROXY $NODE_USE_ENV_PROXY" > "{1}/proxy"
      [ -f "{1}/unreachable" ] && while :; do
        for frame in ◒ ◐ ◓ ◑; do
          printf '%s  Looking for an existing browser\033[1G\033[J' "$frame"; sleep 0.01
        done
        [ -f "{1}/told" ] || {{ touch "{1}/told"; printf '%s\n' "Failed to download \
chrome-headless-shell 152.0.7977.30: All providers failed for chrome-headless-shell 152.0.7977.30:" \
"  - DefaultProvider: $(cat "{1}/unreachable")" "" \
"Point hyperframes at an already-installed Chrome/Chromium instead:" >&2; }}
      done
      [ -f "{1}/stalls" ] && {{ trap '' INT; touch "{1}/stalling"; while :; do
        for frame in ◒ ◐ ◓ ◑; do printf '%s  Downloading\033[1G\033[J' "$frame"; sleep 0.01; done
      done; }}
      [ -f "{1}/ensure" ] || {{ echo "Downloading (1 MB / 2 MB)"; exit 0; }}
      mkdir -p "$(dirname "{2}")" && printf '#!/bin/sh\necho Chrome 152\n' > "{2}" && chmod +x "{2}" ;;
esac
)sh",
                                   package.string(), here.string(), shell.string()),
                       files::executable);
    files::make_folders(tools_home(data_dir));
    files::make_folders(tools_dir(data_dir) / "state");
  }

  /// A machine whose Node, found on its search path, has npm beside it; HyperFrames fetches its
  /// shell.
  void whole_machine() {
    files::write_whole(test::sandbox() / "ensure", "");
    files::make_folders(test::sandbox() / "node/lib/node_modules/npm/bin");
    files::write_whole(test::sandbox() / "node/lib/node_modules/npm/bin/npm-cli.js", "");
  }

  Install install() {
    return {data_dir, signal.second,
            [this](const InstallEvent& happened) { events.push_back(happened); }};
  }

  const fs::path data_dir = test::sandbox() / "data";
  const Machine machine{.search_dirs = {test::sandbox() / "node/bin"}, .home = std::nullopt};
  const Pin pin{.manifest = "{}", .lock = "the lock"};
  const NodeFound node{.node = test::sandbox() / "node/bin/node",
                       .version = "24.21.0",
                       .npm = test::sandbox() / "npm-cli.js",
                       .source = "found"};
  std::pair<agents::job::StopSender, StopReceiver> signal = agents::job::StopSignal::make();
  std::vector<InstallEvent> events;
};

TEST_F(Packages, HyperframesIsMarkedOnlyOnceItAnswersItsVersion) {
  auto running = install();
  EXPECT_EQ(running.hyperframes(Found{}, node, pin), std::nullopt);
  ASSERT_EQ(running.steps().size(), 1u);
  EXPECT_EQ(running.steps()[0].output, "Installed at " + hyperframes_package(data_dir).string());
  EXPECT_EQ(files::read(tools_dir(data_dir) / "package-lock.json"), "the lock");
  EXPECT_FALSE(fs::exists(npm_cache(data_dir)));
  EXPECT_TRUE(std::holds_alternative<hyperframes::Installed>(hyperframes_state(data_dir, pin)));
  EXPECT_THAT(files::read(marker(data_dir, "hyperframes")),
              HasSubstr(crypto::sha256_hex("the lock")));
}

TEST_F(Packages, AHyperframesThatAnswersAnotherVersionIsNotMarked) {
  files::write_whole(test::sandbox() / "says", "0.8.77");
  auto running = install();
  EXPECT_TRUE(running.hyperframes(Found{}, node, pin));
  EXPECT_THAT(
      running.steps().back().output,
      StartsWith(fmt::format("HyperFrames was installed at {} but answers \"0.8.77\" instead "
                             "of {}.\nHyperFrames exited with status 0.",
                             hyperframes_entry(data_dir).string(), hyperframes_release)));
  EXPECT_FALSE(fs::exists(marker(data_dir, "hyperframes")));

  auto unpinned = install();
  EXPECT_TRUE(unpinned.hyperframes(Found{}, node, std::nullopt));
  EXPECT_THAT(unpinned.steps().back().output, HasSubstr("missing its pinned list"));
}

TEST_F(Packages, TheShellCountsOnlyOnceItIsThereAndStarts) {
  auto running = install();
  EXPECT_TRUE(running.chrome(Found{}, node));
  EXPECT_THAT(running.steps().back().output,
              StartsWith(fmt::format("HyperFrames finished, but Chrome {} isn't in {}. Its last "
                                     "words:\nDownloading (1 MB / 2 MB)",
                                     chrome_build(), desk_chrome_cache(data_dir).string())));
  EXPECT_THAT(events,
              Contains(VariantWith<InstallDownload>(Field(&InstallDownload::done, 1'048'576u))));
  EXPECT_FALSE(fs::exists(marker(data_dir, "chrome")));

  files::write_whole(test::sandbox() / "ensure", "");
  auto again = install();
  EXPECT_EQ(again.chrome(Found{}, node), std::nullopt);
  const auto found = find_chrome(data_dir, std::nullopt);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->source, "desk");
  EXPECT_EQ(again.steps().back().output, found->path.string());
}

TEST_F(Packages, AChromeThatCannotBeDownloadedEndsAtOnceWithItsCause) {
  files::write_whole(test::sandbox() / "unreachable",
                     "getaddrinfo EAI_AGAIN storage.googleapis.com");
  auto running = install();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(running.chrome(Found{}, node, {.https_proxy = "http://proxy.example:3128"}));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds{15});
  EXPECT_EQ(running.steps().back().output,
            "The headless Chrome could not be downloaded: getaddrinfo EAI_AGAIN "
            "storage.googleapis.com. Check that this computer is online; behind a proxy, name it "
            "in ~/.npmrc (https-proxy) or in HTTPS_PROXY, then install again.");
  const auto spinning = std::ranges::count_if(events, [](const InstallEvent& happened) {
    const auto* line = std::get_if<InstallLine>(&happened);
    return line && line->line.contains("Looking for an existing browser");
  });
  EXPECT_LE(spinning, 2);
  EXPECT_EQ(files::read(test::sandbox() / "proxy"), "http://proxy.example:3128 1\n");
}

// Node's own words where the proxy, reached with its login, answers the tunnel with a 403.
TEST_F(Packages, AChromeDownloadThatTheProxyForbidsNamesTheHostItRefused) {
  files::write_whole(test::sandbox() / "unreachable",
                     "Failed to establish tunnel to storage.googleapis.com:443 via "
                     "http://127.0.0.1:3128/: HTTP/1.1 403 Forbidden");
  const NpmSettings settings{.https_proxy = "http://learner:S3cretPass@127.0.0.1:3128",
                             .origins = {{"https-proxy", "/home/a/.npmrc"}}};
  auto running = install();
  EXPECT_TRUE(running.chrome(Found{}, node, settings));
  EXPECT_EQ(running.steps().back().output,
            "The headless Chrome could not be downloaded: the proxy "
            "http://learner:***@127.0.0.1:3128 refused to reach storage.googleapis.com (403 "
            "Forbidden), as its rules forbid that host. The proxy comes from https-proxy = "
            "\"http://learner:***@127.0.0.1:3128\" (from /home/a/.npmrc); ask whoever keeps it to "
            "let storage.googleapis.com through, then install again.");
}

TEST_F(Packages, AStalledChromeDownloadEndsNamingItsProxyAndACancelEndsItAtOnce) {
  files::write_whole(test::sandbox() / "stalls", "");
  // The proxy's password shows in neither of the two places that name it.
  const NpmSettings settings{.https_proxy = "http://learner:S3cretPass@127.0.0.1:9",
                             .origins = {{"https-proxy", "/home/a/.npmrc"}}};
  auto running = install();
  running.download_silence = std::chrono::seconds{1};
  auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(running.chrome(Found{}, node, settings));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds{5});
  EXPECT_EQ(running.steps().back().output,
            "The headless Chrome download stalled: nothing came through the proxy "
            "http://learner:***@127.0.0.1:9 for 1 s. The proxy comes from https-proxy = "
            "\"http://learner:***@127.0.0.1:9\" (from /home/a/.npmrc); check that it passes "
            "downloads on, or correct that setting, then install again.");

  auto cancelled = install();
  std::jthread cancel{[this] {
    if (test::eventually([] { return fs::exists(test::sandbox() / "stalling"); })) {
      signal.first.offer(agents::StopKind::Learner);
    }
  }};
  fs::remove(test::sandbox() / "stalling");
  started = std::chrono::steady_clock::now();
  const auto halt = cancelled.chrome(Found{}, node, settings);
  ASSERT_TRUE(halt);
  EXPECT_EQ(halt->stopped, agents::StopKind::Learner);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds{2});
}

// Node reads no all_proxy or ALL_PROXY, and reads the others its own way: the download goes
// through the proxy that the desk chose for its address, where the desk chose one.
TEST_F(Packages, TheChromeDownloadGoesThroughTheProxyThatTheDeskChose) {
  const std::string all = "http://learner:S3cretPass@127.0.0.1:9";
  struct Case {
    std::vector<std::pair<std::string, std::string>> variables;
    NpmSettings settings;
    std::string given;
  };
  const Case cases[] = {{{{"ALL_PROXY", all}}, {}, all},
                        {{{"https_proxy", ""}, {"all_proxy", all}}, {}, all},
                        {{{"HTTPS_PROXY", "http://other:1"}}, {.https_proxy = all}, all},
                        // An exception that names the host leaves the download to go by itself.
                        {{{"ALL_PROXY", all}, {"NO_PROXY", ".googleapis.com"}}, {}, ""},
                        {{{"ALL_PROXY", all}}, {.noproxy = "storage.googleapis.com"}, ""}};
  for (const auto& [variables, settings, given] : cases) {
    SCOPED_TRACE(variables.front().first + (variables.size() > 1 ? " " + variables[1].first : ""));
    test::unset_env("all_proxy");
    for (const auto& [name, value] : variables) test::set_env(name, value);
    auto running = install();
    EXPECT_TRUE(running.chrome(Found{}, node, settings));
    EXPECT_EQ(files::read(test::sandbox() / "proxy"), given + " 1\n");
    for (const auto& [name, value] : variables) test::unset_env(name);
  }

  // Its failure names the proxy by the variable that the desk took it from.
  test::set_env("ALL_PROXY", all);
  files::write_whole(test::sandbox() / "unreachable",
                     "Failed to establish tunnel to storage.googleapis.com:443 via "
                     "http://127.0.0.1:9/: HTTP/1.1 403 Forbidden");
  auto running = install();
  EXPECT_TRUE(running.chrome(Found{}, node));
  EXPECT_THAT(
      running.steps().back().output,
      HasSubstr("the proxy http://learner:***@127.0.0.1:9 refused to reach "
                "storage.googleapis.com (403 Forbidden), as its rules forbid that host. The "
                "proxy comes from the environment variable ALL_PROXY;"));
}

/// A proxy on 127.0.0.1 that refuses every login, the tunnel's and a plain request's alike, and
/// counts what it was asked.
class RefusingProxy {
 public:
  RefusingProxy() {
    sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    socklen_t size = sizeof address;
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), size);
    ::listen(socket_, 64);
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::jthread{[this](const std::stop_token& done) { serve(done); }};
  }
  ~RefusingProxy() {
    thread_.request_stop();
    thread_.join();
    ::close(socket_);
  }
  int port() const { return port_; }
  int asked() const { return asked_; }

 private:
  void serve(const std::stop_token& done) {
    while (!done.stop_requested()) {
      pollfd waiting{socket_, POLLIN, 0};
      if (::poll(&waiting, 1, 50) <= 0) continue;
      const int client = ::accept(socket_, nullptr, nullptr);
      std::string head;
      char buffer[4096];
      while (!head.contains("\r\n\r\n")) {
        const auto got = ::read(client, buffer, sizeof buffer);
        if (got <= 0) break;
        head.append(buffer, static_cast<std::size_t>(got));
      }
      ++asked_;
      constexpr std::string_view refusal =
          "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
          "realm=\"corp\"\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      [[maybe_unused]] const auto sent = ::write(client, refusal.data(), refusal.size());
      ::close(client);
    }
  }

  int socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int port_ = 0;
  std::atomic<int> asked_ = 0;
  std::jthread thread_;
};

TEST_F(Packages, AProxyThatRefusesItsLoginEndsTheInstallBeforeNpmAsksIt) {
  const RefusingProxy proxy;
  const auto written = fmt::format("http://learner:it'sS3cret@127.0.0.1:{}", proxy.port());
  const auto shown = fmt::format("http://learner:***@127.0.0.1:{}", proxy.port());
  for (const auto* registry : {"https://registry.invalid/", "http://registry.invalid/"}) {
    const NpmSettings settings{
        .proxy = written,
        .https_proxy = written,
        .origins = {{"https-proxy", "/home/a/.npmrc"}, {"proxy", "/home/a/.npmrc"}}};
    const int before = proxy.asked();
    auto running = install();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(running.hyperframes(Found{}, node, pin, settings, registry));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds{10});
    EXPECT_EQ(proxy.asked() - before, 1) << registry;
    const auto& said = running.steps().back().output;
    EXPECT_EQ(said, fmt::format("npm was not started, since the proxy refused the user name or "
                                "password ({}) and a company's proxy may lock the account after "
                                "a few such tries. The proxy comes from {} = \"{}\" (from "
                                "/home/a/.npmrc); correct its user name and password, then "
                                "install again.",
                                shown, registry[4] == 's' ? "https-proxy" : "proxy", shown));
    EXPECT_THAT(said, Not(HasSubstr("S3cret")));
    // npm was not started.
    EXPECT_FALSE(fs::exists(hyperframes_package(data_dir) / "package.json")) << registry;
  }
}

// libcurl keeps a backslash in a password, and npm reads it as a `/`: npm is not started to fail.
TEST_F(Packages, ASettingThatNpmReadsOtherwiseIsNamedBeforeNpmRuns) {
  const RefusingProxy proxy;
  const auto written = fmt::format("http://learner:it's\\Sec9ret@127.0.0.1:{}", proxy.port());
  const NpmSettings settings{.https_proxy = written,
                             .origins = {{"https-proxy", "/home/a/.npmrc"}}};
  auto running = install();
  EXPECT_TRUE(running.hyperframes(Found{}, node, pin, settings, "https://registry.invalid/"));
  EXPECT_EQ(
      running.steps().back().output,
      fmt::format("npm reads a backslash in an address as a /, so it would read https-proxy = "
                  "\"http://learner:***@127.0.0.1:{}\" (from /home/a/.npmrc) otherwise than "
                  "the desk did: write the backslash as %5C there, then install again.",
                  proxy.port()));
  EXPECT_EQ(proxy.asked(), 0);
  EXPECT_FALSE(fs::exists(hyperframes_package(data_dir) / "package.json"));
  // Written so, both read it alike.
  const NpmSettings escaped{.https_proxy = text::replace_all(written, "\\", "%5C")};
  EXPECT_EQ(npm_reads_otherwise(escaped, "https://registry.invalid/"), std::nullopt);
  // npm takes the environment's proxy where its settings name none, as the desk's download does.
  test::set_env("https_proxy", written);
  EXPECT_EQ(npm_reads_otherwise({}, "https://registry.invalid/"),
            "npm reads a backslash in an address as a /, so it would read the proxy of the "
            "environment variable https_proxy otherwise than the desk did: write the backslash as "
            "%5C there, then install again.");
}

// npm and Node cannot decode a login that holds a raw `%`, which libcurl sends as it stands: with
// Node already there, neither is started to download with it.
TEST_F(Packages, AProxyLoginWithARawPercentStartsNoDownload) {
  const RefusingProxy proxy;
  const auto written = fmt::format("http://learner:Sec%9ret@127.0.0.1:{}", proxy.port());
  const NpmSettings settings{.https_proxy = written,
                             .origins = {{"https-proxy", "/home/a/.npmrc"}}};
  const auto words = fmt::format(
      "not started, since the proxy given for the request is not an address that can be read: its "
      "password holds a %; write it as %25. The proxy comes from https-proxy = "
      "\"http://learner:***@127.0.0.1:{}\" (from /home/a/.npmrc); correct or remove it, then "
      "install again.",
      proxy.port());
  auto running = install();
  EXPECT_TRUE(running.hyperframes(Found{}, node, pin, settings, "https://registry.invalid/"));
  EXPECT_EQ(running.steps().back().output, "npm was " + words);
  EXPECT_FALSE(fs::exists(hyperframes_package(data_dir) / "package.json"));

  EXPECT_TRUE(running.chrome(Found{}, node, settings));
  EXPECT_EQ(running.steps().back().output, "HyperFrames was " + words);
  EXPECT_FALSE(fs::exists(test::sandbox() / "proxy"));
  EXPECT_EQ(proxy.asked(), 0);
}

TEST_F(Packages, AWholeInstallWithoutFfmpegEndsWithItsAdvice) {
  whole_machine();
  auto running = install();
  EXPECT_EQ(running.all(machine, pin, {}), std::nullopt);
  std::vector<std::string> names;
  for (const auto& step : running.steps()) names.push_back(step.step + (step.ok ? "" : " failed"));
  EXPECT_THAT(
      names,
      ElementsAre("Node 24.21.0",
                  fmt::format("Installing HyperFrames {} (about 33 MB)", hyperframes_release),
                  fmt::format("Downloading Chrome headless shell {} (about 98 MB)", chrome_build()),
                  "FFmpeg failed"));
  EXPECT_THAT(running.steps().back().output, HasSubstr("\n\n  sudo apt install ffmpeg\n\n"));
  const auto found = discover(data_dir, machine, pin);
  EXPECT_TRUE(std::holds_alternative<hyperframes::Installed>(found.hyperframes));
  EXPECT_TRUE(found.chrome);
}

TEST_F(Packages, WhatAnInstallLeavesIsTheLearnersAloneAndItsProgramsStayRunnable) {
  whole_machine();
  // As a learner's umask usually is, so that the tools make what others may read.
  const auto umask_was = ::umask(022);
  const ScopeExit restore{[&] { ::umask(umask_was); }};
  ASSERT_EQ(install().all(machine, pin, {}), std::nullopt);

  std::vector<std::string> open_to_others;
  for (const auto& entry : fs::recursive_directory_iterator{data_dir}) {
    const auto rights = entry.status().permissions();
    if ((rights & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none) {
      open_to_others.push_back(fs::relative(entry.path(), data_dir).string());
    }
  }
  EXPECT_THAT(open_to_others, IsEmpty());
  const auto shell = chrome_places(desk_chrome_cache(data_dir), chrome_build())[0];
  EXPECT_EQ(fs::status(shell).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(marker(data_dir, "chrome")).permissions(), files::owner_only_file);
}

}  // namespace
}  // namespace reva::video::tools
