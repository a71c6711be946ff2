#include <charconv>

#include <gmock/gmock.h>

#include "base/files.hpp"
#include "base/secrets.hpp"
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
// one that libcurl cannot read where a variable holds it, as a `?` does: either way it is named,
// with what to write where the password can be told, and nothing went through it.
TEST(VideoToolsDesk, AProxyThatCannotBeReadIsNamedWhereItWasSetAndShowsNoPassword) {
  const auto npmrc = test::home() / ".npmrc";
  const std::tuple<std::string, std::string, std::string> settings[] = {
      {"registry=https://registry.invalid/\nhttps-proxy=http://learner:Ab9q#Zx7w@127.0.0.1:9\n",
       fmt::format("The proxy comes from https-proxy = \"http://learner:***\" (from {})",
                   npmrc.string()),
       "write a #, /, ? or @ in its password as %23, %2F, %3F or %40"},
      {"registry=https://registry.invalid/\nhttps-proxy=http://learner:Ab9q Zx7w?@127.0.0.1:9\n",
       fmt::format(
           "The proxy comes from https-proxy = \"http://learner:***@127.0.0.1:9\" (from {})",
           npmrc.string()),
       "its password holds a ? and a space; write them as %3F and %20"},
      // npm could not decode it, where libcurl would send it.
      {"registry=https://registry.invalid/\nhttps-proxy=http://learner:Ab9q%Zx7w@127.0.0.1:9\n",
       fmt::format(
           "The proxy comes from https-proxy = \"http://learner:***@127.0.0.1:9\" (from {})",
           npmrc.string()),
       "its password holds a %; write it as %25"},
      {"registry=https://registry.invalid/\n",
       "the proxy of the environment variable HTTPS_PROXY is not an address that can be read",
       "its password holds a #; write it as %23"}};
  for (const auto& [written, named, words] : settings) {
    files::write_whole(npmrc, written);
    if (!written.contains("proxy")) {
      test::set_env("HTTPS_PROXY", "http://learner:Ab9q#Zx7w@127.0.0.1:3172");
    }
    test::Desk desk;
    const auto shown = install_failed(desk);
    EXPECT_THAT(shown.failure, HasSubstr(named));
    EXPECT_THAT(shown.failure, HasSubstr(words));
    EXPECT_THAT(shown.failure, Not(HasSubstr("went through")));
    for (const auto& place : {shown.said, shown.archive, shown.stored}) {
      EXPECT_FALSE(place.contains("Ab9q") || place.contains("Zx7w")) << named;
    }
  }
}

/// Every run of four characters of `secret`, as it stands and as JSON writes it, but those of
/// digits alone, which times and ids hold too.
std::vector<std::string> pieces_of(std::string_view secret) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at + secrets::min_secret_chars <= secret.size(); ++at) {
    const std::string piece{secret.substr(at, secrets::min_secret_chars)};
    if (piece.find_first_not_of("0123456789") == std::string::npos) continue;
    pieces.push_back(piece);
    const auto written = json::write(piece);
    pieces.push_back(written.substr(1, written.size() - 2));
  }
  return pieces;
}

std::string percent_decoded(std::string_view text) {
  std::string decoded;
  for (std::size_t at = 0; at < text.size(); ++at) {
    unsigned byte = 0;
    if (text[at] == '%' && at + 2 < text.size() &&
        std::from_chars(text.data() + at + 1, text.data() + at + 3, byte, 16).ptr ==
            text.data() + at + 3) {
      decoded += static_cast<char>(byte);
      at += 2;
    } else {
      decoded += text[at];
    }
  }
  return decoded;
}

/// A proxy's password, whatever its characters, from npm's settings or from the environment.
class ProxyLogin : public TestWithParam<std::string> {};

TEST_P(ProxyLogin, NoPieceOfItLeavesTheDesk) {
  const auto& password = GetParam();
  const auto address = fmt::format("http://learner:{}@127.0.0.1:9", password);
  auto pieces = pieces_of(password);
  std::ranges::move(pieces_of(percent_decoded(password)), std::back_inserter(pieces));
  for (const bool from_npmrc : {true, false}) {
    files::write_whole(test::home() / ".npmrc",
                       "registry=https://registry.invalid/\n" +
                           (from_npmrc ? fmt::format("https-proxy=\"{}\"\n", address) : ""));
    if (!from_npmrc) test::set_env("HTTPS_PROXY", address);
    const auto log = test::sandbox() / fmt::format("desk-{}.log", from_npmrc);
    auto shown = [&] {
      test::Desk desk{{}, {}, log};
      return install_failed(desk);
    }();
    const auto logged = files::read(log);
    // Named by the setting that holds it, or by its variable where it cannot be read.
    EXPECT_THAT(shown.failure, AnyOf(HasSubstr("learner:***@127.0.0.1:9"),
                                     HasSubstr("environment variable HTTPS_PROXY is not")));
    const std::pair<std::string_view, const std::string*> places[] = {
        {"what was shown", &shown.said},
        {"the archive", &shown.archive},
        {"the database", &shown.stored},
        {"the log", &logged}};
    for (const auto& [place, text] : places) {
      EXPECT_FALSE(text->contains("learner:" + password)) << place << " from npmrc " << from_npmrc;
      for (const auto& piece : pieces) {
        EXPECT_FALSE(text->contains(piece))
            << piece << " in " << place << " from npmrc " << from_npmrc;
      }
    }
  }
}

/// Every printable character, in an order that makes no word.
std::string every_printable() {
  std::string all;
  for (int at = 0; at < 95; ++at) all += static_cast<char>(' ' + (at * 37 + 11) % 95);
  return all;
}

/// The passwords, and the name of each case.
const std::pair<std::string, std::string_view> logins[] = {
    {"1234 5678x", "PortAfterItsUser"},       {"a@b Wr0ngPw", "AtBeforeASpace"},
    {"99 b0ttl3s", "NumberAndWord"},          {every_printable(), "EveryPrintable"},
    {"Zq7%20Wx9%40Lp%2Fm", "PercentEncoded"}, {"k9", "Short"}};

INSTANTIATE_TEST_SUITE_P(VideoToolsDesk, ProxyLogin,
                         ValuesIn(std::views::keys(logins).begin(), std::views::keys(logins).end()),
                         [](const TestParamInfo<std::string>& info) {
                           return std::string{logins[info.index].second};
                         });

INSTANTIATE_TEST_SUITE_P(VideoToolsDesk, ProxyPassword, Values("it'sS3cret", "back\\slashS3cret"),
                         [](const TestParamInfo<std::string>& info) {
                           return info.param.contains('\'') ? "Apostrophe" : "Backslash";
                         });

}  // namespace
}  // namespace reva::video::tools
