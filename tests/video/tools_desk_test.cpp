#include <gmock/gmock.h>

#include "base/files.hpp"
#include "support/desk.hpp"
#include "support/sandbox.hpp"
#include "video/tools/layout.hpp"

namespace reva::video::tools {
namespace {

using namespace testing;

/// A Node that answers its version and whose npm never ends, and npm's script beside it.
void install_slow_node() {
  const auto root = test::sandbox() / "node";
  files::make_folders(root / "bin");
  files::write_whole(
      root / "bin/node",
      "#!/bin/sh\n[ \"$1\" = --version ] && echo v24.21.0 && exit 0\nexec sleep 60\n",
      files::executable);
  files::make_folders(root / "lib/node_modules/npm/bin");
  files::write_whole(root / "lib/node_modules/npm/bin/npm-cli.js", "");
  test::set_env("PATH", (root / "bin").string() + ":" + (test::sandbox() / "bin").string());
}

std::vector<std::string> step_texts(const Json& steps) {
  std::vector<std::string> texts;
  for (const auto& step : steps) {
    texts.push_back(step["step"].get<std::string>() + (step["ok"].get<bool>() ? "" : " failed"));
  }
  return texts;
}

// The desk runs alone in a folder of its own, as a release is one file: the pinned list it
// installs from is its own.
TEST(VideoToolsDesk, ACancelledInstallLeavesNothingInstalledAndRemovalClearsIt) {
  install_slow_node();
  const auto alone = test::sandbox() / "alone";
  files::make_folders(alone);
  fs::copy_file(test::build_folder() / "vellacord-headless", alone / "vellacord-headless");
  test::Desk desk{{}, alone / "vellacord-headless"};
  const auto before = desk.call("get_video_tools");
  EXPECT_FALSE(before["ready"].get<bool>());
  EXPECT_EQ(before["components"][0]["source"], "found");
  EXPECT_EQ(desk.call("cancel_video_tools_install"), false);

  const auto install = desk.send("install_video_tools");
  for (;;) {
    const auto progress = desk.next_event("video-tools:progress");
    if (progress["kind"] == "begin") {
      EXPECT_EQ(progress["step"],
                fmt::format("Installing HyperFrames {} (about 33 MB)", hyperframes_release));
      break;
    }
  }
  EXPECT_TRUE(desk.call("get_video_tools")["installing"].get<bool>());
  EXPECT_EQ(desk.rejection("install_video_tools"), "The video tools are already being installed.");
  EXPECT_EQ(desk.rejection("remove_video_tools"),
            "The video tools are being installed. Cancel the install first.");
  EXPECT_EQ(desk.call("cancel_video_tools_install"), true);

  const auto steps = desk.reply(install);
  EXPECT_THAT(step_texts(steps), ElementsAre("Node 24.21.0", "Install stopped failed"));
  EXPECT_EQ(steps[1]["output"],
            "Cancelled. Nothing half done is marked installed; install again to finish.");
  EXPECT_EQ(desk.next_event("video-tools:steps"), steps);
  for (const auto* name : {"package.json", "package-lock.json"}) {
    EXPECT_EQ(files::read(tools_dir(test::Desk::data_folder()) / name),
              files::read(test::source_folder() / "resources/video-tools" / name))
        << name;
  }

  const auto after = desk.call("get_video_tools");
  EXPECT_FALSE(after["installing"].get<bool>());
  EXPECT_FALSE(after["components"][1]["found"].get<bool>());
  EXPECT_TRUE(after["dir_used"].get<bool>());
  EXPECT_FALSE(fs::exists(marker(test::Desk::data_folder(), "hyperframes")));

  EXPECT_EQ(desk.call("remove_video_tools"), nullptr);
  EXPECT_FALSE(fs::exists(tools_dir(test::Desk::data_folder())));
  EXPECT_EQ(desk.call("remove_video_tools"), nullptr);
}

/// What a failed install of the video tools showed, logged, stored and exported, the desk quit.
struct Shown {
  std::string failure;
  std::string said;
  std::string archive;
  std::string stored;
};

Shown install_failed(test::Desk& desk) {
  Shown shown;
  const auto steps = desk.call("install_video_tools");
  const auto failed = std::ranges::find_if(steps, [](const Json& step) { return !step["ok"]; });
  if (failed == steps.end()) ADD_FAILURE() << steps;
  if (failed != steps.end()) shown.failure = (*failed)["output"].get<std::string>();
  shown.said = json::write(steps);
  for (const auto* name : {"video-tools:progress", "video-tools:steps", "gen:log"}) {
    for (const auto& payload : desk.take_events(name)) shown.said += json::write(payload);
  }
  // The log is written beside the reply; the archive is taken once it holds the failed step.
  Json logged;
  EXPECT_TRUE(test::eventually([&] {
    logged = desk.call("get_execution_log", {{"runId", "video-tools:install"}});
    return logged.size() >= 3;
  }));
  shown.said += json::write(logged);
  shown.archive = files::read(desk.call("export_profile")["path"].get<std::string>());
  EXPECT_EQ(desk.quit(), 0);
  for (const auto& file :
       {test::Desk::database_file(), fs::path{test::Desk::database_file()} += "-wal"}) {
    if (fs::exists(file)) shown.stored += files::read(file);
  }
  return shown;
}

/// A proxy's password that holds a byte which libcurl takes as part of it, as it stands.
class ProxyPassword : public TestWithParam<std::string> {};

TEST_P(ProxyPassword, IsShownLoggedStoredAndExportedMasked) {
  const auto& password = GetParam();
  files::write_whole(test::home() / ".npmrc",
                     fmt::format("registry=https://registry.invalid/\n"
                                 "https-proxy=http://learner:{}@127.0.0.1:9\n"
                                 "//registry.invalid/:_authToken=S3cretPass\n",
                                 password));
  test::Desk desk;
  const auto shown = install_failed(desk);
  EXPECT_THAT(shown.failure,
              HasSubstr("through the proxy of https-proxy = \"http://learner:***@127.0.0.1:9\""));
  // What follows the apostrophe or the backslash is looked for, as JSON writes a backslash twice.
  constexpr std::string_view secret = "S3cret";
  EXPECT_THAT(shown.said, HasSubstr("learner:***@"));
  EXPECT_THAT(shown.said, Not(HasSubstr(secret)));
  EXPECT_THAT(shown.archive, HasSubstr("learner:***@"));
  EXPECT_FALSE(shown.archive.contains(secret)) << "the exported archive";
  EXPECT_FALSE(shown.stored.contains(secret)) << "the database";
}

// A raw `#` ends the password where a settings file reads it as a comment, and makes the address
// one that libcurl cannot read where a variable holds it, as a space does: either way it is named,
// and nothing went through it.
TEST(VideoToolsDesk, AProxyThatCannotBeReadIsNamedWhereItWasSetAndShowsNoPassword) {
  const auto npmrc = test::home() / ".npmrc";
  const std::pair<std::string, std::string> settings[] = {
      {"registry=https://registry.invalid/\nhttps-proxy=http://learner:Ab9q#Zx7w@127.0.0.1:9\n",
       fmt::format("The proxy comes from https-proxy = \"http://learner:***\" (from {})",
                   npmrc.string())},
      {"registry=https://registry.invalid/\nhttps-proxy=http://learner:Ab9q Zx7w@127.0.0.1:9\n",
       fmt::format(
           "The proxy comes from https-proxy = \"http://learner:***@127.0.0.1:9\" (from {})",
           npmrc.string())},
      {"registry=https://registry.invalid/\n",
       "the proxy of the environment variable HTTPS_PROXY is not an address that can be read"}};
  for (const auto& [written, named] : settings) {
    files::write_whole(npmrc, written);
    if (!written.contains("proxy")) {
      test::set_env("HTTPS_PROXY", "http://learner:Ab9q#Zx7w@127.0.0.1:3172");
    }
    test::Desk desk;
    const auto shown = install_failed(desk);
    EXPECT_THAT(shown.failure, HasSubstr(named));
    EXPECT_THAT(shown.failure, HasSubstr("write a #, /, ? or @ in its password as %23"));
    EXPECT_THAT(shown.failure, Not(HasSubstr("went through")));
    for (const auto& place : {shown.said, shown.archive, shown.stored}) {
      EXPECT_FALSE(place.contains("Ab9q") || place.contains("Zx7w")) << named;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(VideoToolsDesk, ProxyPassword, Values("it'sS3cret", "back\\slashS3cret"),
                         [](const TestParamInfo<std::string>& info) {
                           return info.param.contains('\'') ? "Apostrophe" : "Backslash";
                         });

}  // namespace
}  // namespace reva::video::tools
