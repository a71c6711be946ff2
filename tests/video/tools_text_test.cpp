#include <gmock/gmock.h>

#include "video/tools/discovery.hpp"
#include "video/tools/installs.hpp"
#include "video/tools/layout.hpp"

namespace reva::video::tools {
namespace {

using namespace testing;
using Version = std::optional<std::tuple<unsigned, unsigned, unsigned>>;

TEST(ToolTexts, NodeVersionsReadOnlyWithThreeNumbers) {
  const std::pair<std::string_view, Version> cases[] = {
      {"v24.21.0\n", std::tuple{24u, 21u, 0u}},
      {"22.12.0-nightly2024", std::tuple{22u, 12u, 0u}},
      {"v1.2.3+build extra words", std::tuple{1u, 2u, 3u}},
      {"22.12", std::nullopt},
      {"v24.x.0", std::nullopt},
      {"  ", std::nullopt},
      {"v99999999999.1.1", std::nullopt},
  };
  for (const auto& [answer, expected] : cases) EXPECT_EQ(node_version(answer), expected) << answer;
}

TEST(ToolTexts, FfmpegVersionIsTheWordAfterVersionOnTheFirstLine) {
  EXPECT_EQ(ffmpeg_version("ffmpeg version 7.1.1 Copyright (c)\r\nbuilt with gcc"), "7.1.1");
  EXPECT_EQ(ffmpeg_version("ffmpeg 7.1\nversion 7"), std::nullopt);
  EXPECT_EQ(ffmpeg_version("ffmpeg version   \n"), std::nullopt);
  EXPECT_EQ(ffmpeg_version(""), std::nullopt);
}

TEST(ToolTexts, SizesAndDownloadPairs) {
  EXPECT_EQ(size("12.5 MB"), 13'107'200u);
  EXPECT_EQ(size("98.0 MB"), 102'760'448u);
  EXPECT_EQ(size("1.5 kB"), 1'536u);
  EXPECT_EQ(size("1 KB"), 1'024u);
  EXPECT_EQ(size("0.5 GB"), 536'870'912u);
  EXPECT_EQ(size("1e30 GB"), std::numeric_limits<std::uint64_t>::max());
  for (const auto* bad : {"1 TB", "1MB", "MB", "-1 MB", "inf MB", "nan B", ""}) {
    EXPECT_EQ(size(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(download_bytes("(a) (1 MB/2 MB)"), std::pair(1'048'576ul, 2'097'152ul));
  EXPECT_EQ(download_bytes("(1 MB / 2 MB"), std::nullopt);
  EXPECT_EQ(download_bytes("(1 MB) (x)"), std::nullopt);
}

TEST(ToolTexts, PlainLinesLoseTheirDashesAndFinalFullStops) {
  EXPECT_EQ(plain_line("Fetching \u2014 done."), "Fetching, done");
  EXPECT_EQ(plain_line("a \u2013 b and a\u2013b\u2014c"), "a, b and a-b-c");
  EXPECT_EQ(plain_line("...."), "");
  EXPECT_EQ(plain_line("Downloading (12.5 MB / 98.0 MB).."), "Downloading (12.5 MB / 98.0 MB)");
}

TEST(ToolTexts, ChromeBuildFollowsTheDarwinKernel) {
  EXPECT_EQ(chrome_build_for("21.6.0"), "150.0.7871.124");
  EXPECT_EQ(chrome_build_for("22.1.0"), "152.0.7977.30");
  EXPECT_EQ(chrome_build_for("24.0.0"), "152.0.7977.30");
  EXPECT_EQ(chrome_build_for("20"), "150.0.7871.124");
  EXPECT_EQ(chrome_build_for("unknown"), "152.0.7977.30");
  EXPECT_EQ(chrome_build_for(std::nullopt), "152.0.7977.30");
  // This system has no Darwin kernel.
  EXPECT_EQ(chrome_build(), "152.0.7977.30");
}

TEST(ToolTexts, ChromePlacesAreThoseOfThisSystem) {
  EXPECT_THAT(chrome_places("/cache", "152.0.7977.30"),
              ElementsAre(fs::path{"/cache/linux-152.0.7977.30/chrome-headless-shell-linux64/"
                                   "chrome-headless-shell"}));
  // An arm64 Node fetches the arm64 build, so a Mac looks there after the x64 folders.
  EXPECT_THAT(
      chrome_places("/cache", "152.0.7977.30", true),
      ElementsAre(
          fs::path{"/cache/mac-152.0.7977.30/chrome-headless-shell-mac-x64/chrome-headless-shell"},
          fs::path{"/cache/mac_arm-152.0.7977.30/chrome-headless-shell-mac-arm64/"
                   "chrome-headless-shell"}));
}

TEST(ToolTexts, HyperframesEnvironmentAddsOnlyTheGivenPaths) {
  EXPECT_EQ(hyperframes_env("/h").size(), 8u);
  const auto all = hyperframes_env("/h", "/b", "/f", "/q");
  ASSERT_EQ(all.size(), 11u);
  EXPECT_THAT(all.front(), Pair("HOME", "/h"));
  // Node's compile cache, which it would otherwise leave in the learner's temporary folder.
  EXPECT_THAT(all, Contains(Pair("NODE_COMPILE_CACHE", "/h/.cache/node-compile-cache")));
  EXPECT_THAT(
      std::vector(all.end() - 3, all.end()),
      ElementsAre(Pair("HYPERFRAMES_BROWSER_PATH", "/b"), Pair("HYPERFRAMES_FFMPEG_PATH", "/f"),
                  Pair("HYPERFRAMES_FFPROBE_PATH", "/q")));
}

TEST(ToolTexts, NpmGetsTheProxiesUnderTheirOwnNames) {
  const auto env = npm_env("/data",
                           {{"https_proxy", "http://p:1"},
                            {"HTTPS_PROXY_EXTRA", "no"},
                            {"NODE_EXTRA_CA_CERTS", "/ca.pem"},
                            {"SECRET", "no"}},
                           {}, "");
  EXPECT_THAT(env, Contains(Pair("https_proxy", "http://p:1")));
  EXPECT_THAT(env, Contains(Pair("NODE_EXTRA_CA_CERTS", "/ca.pem")));
  EXPECT_THAT(env, Not(Contains(Key("HTTPS_PROXY_EXTRA"))));
  EXPECT_THAT(env, Not(Contains(Key("SECRET"))));
  EXPECT_THAT(env, Contains(Pair("HOME", "/data/video-tools/home")));
  EXPECT_THAT(env, Contains(Pair("NODE_COMPILE_CACHE",
                                 "/data/video-tools/home/.cache/node-compile-cache")));
  EXPECT_THAT(env, Not(Contains(Key("npm_config_registry"))));
}

}  // namespace
}  // namespace reva::video::tools
