#include <atomic>
#include <thread>

#include <gmock/gmock.h>

#include "base/crypto.hpp"
#include "base/lists.hpp"
#include "support/loopback.hpp"
#include "support/sandbox.hpp"
#include "system/process.hpp"
#include "video/tools/install.hpp"
#include "video/tools/layout.hpp"

namespace reva::video::tools {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using test::Loopback;

TEST(Installs, OneAtATimeAndTheFirstStopWins) {
  Installs installs;
  EXPECT_FALSE(installs.cancel());
  auto first = std::get<0>(installs.begin());
  EXPECT_TRUE(installs.installing());
  EXPECT_EQ(std::get<std::string>(installs.begin()),
            "The video tools are already being installed.");
  EXPECT_TRUE(installs.cancel());
  installs.stop_for_quit();
  EXPECT_EQ(first.second.current(), agents::StopKind::Learner);
  { const auto ended = std::move(first.first); }
  EXPECT_FALSE(installs.installing());
  EXPECT_FALSE(first.second.sender_alive());

  auto second = std::get<0>(installs.begin());
  EXPECT_EQ(second.second.current(), std::nullopt);
  first.first.step_group(1234);  // a guard that has ended changes nothing
  installs.stop_for_quit();
  EXPECT_EQ(second.second.current(), agents::StopKind::Quit);
}

TEST(Installs, AQuitKillsTheToolThatRunsAtOnce) {
  Installs installs;
  auto begun = std::get<0>(installs.begin());
  auto& guard = begun.first;
  Install install{test::sandbox(), begun.second, [](const InstallEvent&) {},
                  [&guard](std::optional<std::int32_t> group) { guard.step_group(group); }};
  // It ignores the soft stop, so only the kill ends it before its grace runs out.
  auto spec = run::ToolSpec::make(
      "Stubborn",
      test::install_script("stubborn", "trap '' INT; touch \"$HOME/started\"; sleep 30"),
      test::sandbox());
  std::jthread quit{[&] {
    if (test::eventually([] { return fs::exists(test::home() / "started"); })) {
      installs.stop_for_quit();
    }
  }};
  const auto started = std::chrono::steady_clock::now();
  const auto result = install.tool(spec, "Stubborn");
  ASSERT_TRUE(std::holds_alternative<InstallHalt>(result))
      << std::get<run::ToolRun>(result).failure("Stubborn");
  EXPECT_EQ(std::get<InstallHalt>(result).stopped, agents::StopKind::Quit);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

/// A Node release archive that holds a Node which answers its version, and npm beside it.
std::string node_archive(std::string_view version_said) {
  const auto root = test::sandbox() / "release";
  const auto dist = root / "node-v24.21.0-linux-x64";
  files::make_folders(dist / "bin");
  files::write_whole(dist / "bin/node", fmt::format("#!/bin/sh\necho v{}\n", version_said),
                     files::executable);
  files::make_folders(dist / "lib/node_modules/npm/bin");
  files::write_whole(dist / "lib/node_modules/npm/bin/npm-cli.js", "");
  // Enough that the download reports its progress before it ends.
  files::write_whole(dist / "include", crypto::random_bytes(1'200'000));
  process::run({.program = "tar",
                .args = {"-czf", (root / "node.tar.gz").string(), "-C", root.string(),
                         "node-v24.21.0-linux-x64"}});
  return files::read(root / "node.tar.gz");
}

struct NodeDownload : Test {
  NodeDownload() {
    archive = node_archive("24.21.0");
    list = fmt::format("{}  node-v24.21.0-darwin-x64.tar.gz\n{}  node-v24.21.0-linux-x64.tar.gz\n",
                       std::string(64, 'a'), crypto::sha256_hex(archive));
  }

  OrHalt<NodeFound> download() {
    Install install{data_dir, signal.second,
                    [this](const InstallEvent& happened) { events.push_back(happened); },
                    [](std::optional<std::int32_t>) {}};
    install.download_silence = silence;
    auto result =
        install.node(Found{}, {.origin = server.origin() + prefix, .list_sha256 = trusted()});
    steps = install.steps();
    return result;
  }
  std::string trusted() const { return pinned.value_or(crypto::sha256_hex(list)); }
  std::vector<std::string> paths() {
    return lists::map(server.requests(), [](const auto& request) { return request.path; });
  }
  const pyenv::Step& last() const { return steps.back(); }

  const fs::path data_dir = test::sandbox() / "data";
  std::string archive;
  std::string list;
  std::optional<std::string> pinned;
  std::string prefix;
  std::atomic<int> silent_seconds = 0;
  bool streamed = false;
  std::chrono::milliseconds silence = 1s;
  bool cancel_mid_stream = false;
  std::pair<agents::job::StopSender, StopReceiver> signal = agents::job::StopSignal::make();
  std::vector<InstallEvent> events;
  std::vector<pyenv::Step> steps;
  const Loopback server{[this](const Loopback::Request& request) -> Loopback::Reply {
    if (request.path == "/dist/v24.21.0/SHASUMS256.txt") return {200, list, "text/plain"};
    if (request.path != "/dist/v24.21.0/node-v24.21.0-linux-x64.tar.gz") return {404, "no"};
    std::this_thread::sleep_for(std::chrono::seconds{silent_seconds.load()});
    if (!streamed) return {200, archive, "application/gzip"};
    Loopback::Reply reply{200, "", "application/gzip"};
    reply.stream = [this](const auto& send) {
      send(archive.substr(0, 100));
      if (cancel_mid_stream) signal.first.offer(agents::StopKind::Learner);
      for (int wait = 0; cancel_mid_stream && wait < 100; ++wait) std::this_thread::sleep_for(20ms);
      send(archive.substr(100));
    };
    return reply;
  }};
};

TEST_F(NodeDownload, ACheckedArchiveBecomesTheDesksOwnNode) {
  const auto node = std::get<NodeFound>(download());
  EXPECT_EQ(node.node, desk_node(data_dir));
  EXPECT_EQ(node.source, "desk");
  EXPECT_EQ(node.npm, fs::canonical(node_dir(data_dir) / "lib/node_modules/npm/bin/npm-cli.js"));
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].step, "Downloading Node 24.21.0 (55 MB)");
  EXPECT_EQ(steps[0].output, "node-v24.21.0-linux-x64.tar.gz checked against SHASUMS256.txt");
  EXPECT_EQ(steps[1].step, "Unpacking Node 24.21.0");
  EXPECT_TRUE(steps[1].ok) << steps[1].output;
  EXPECT_FALSE(fs::exists(downloads_dir(data_dir)));
  const auto downloads = lists::filter(events, [](const InstallEvent& happened) {
    return std::holds_alternative<InstallDownload>(happened);
  });
  ASSERT_FALSE(downloads.empty());
  EXPECT_EQ(std::get<InstallDownload>(downloads.back()).done, archive.size());
}

TEST_F(NodeDownload, AListOtherThanTheTrustedOneStopsBeforeTheArchive) {
  pinned = "";
  EXPECT_TRUE(std::holds_alternative<InstallHalt>(download()));
  EXPECT_EQ(last().output,
            fmt::format("nodejs.org's list of checksums for Node 24.21.0 isn't the one this desk "
                        "was built with ({}), so nothing from it is trusted.",
                        crypto::sha256_hex(list)));
  EXPECT_THAT(paths(), ElementsAre("/dist/v24.21.0/SHASUMS256.txt"));

  pinned.reset();
  list = "b  node-v24.21.0-linux-x64.tar.gz\n" + std::string(63, 'c') +
         " node-v24.21.0-linux-x64.tar.gz\n";
  EXPECT_TRUE(std::holds_alternative<InstallHalt>(download()));
  EXPECT_EQ(last().output, "nodejs.org's checksums list no node-v24.21.0-linux-x64.tar.gz.");
}

TEST_F(NodeDownload, AnAddressThatIsNotThereIsNamed) {
  prefix = "/mirror";
  EXPECT_TRUE(std::holds_alternative<InstallHalt>(download()));
  EXPECT_EQ(last().output,
            fmt::format("{}/mirror/dist/v24.21.0/SHASUMS256.txt answered 404 Not Found",
                        server.origin()));
}

TEST_F(NodeDownload, AnArchiveThatDoesNotMatchIsDeleted) {
  const auto wrong = std::string(64, 'F');
  list = fmt::format("{}\tnode-v24.21.0-linux-x64.tar.gz\r\n", wrong);
  files::make_folders(node_dir(data_dir));
  EXPECT_TRUE(std::holds_alternative<InstallHalt>(download()));
  EXPECT_EQ(last().output,
            fmt::format("The download of node-v24.21.0-linux-x64.tar.gz doesn't match the checksum "
                        "nodejs.org publishes for it ({} instead of {}), so it was deleted. Try "
                        "again; if it happens again, a network filter may be changing downloads.",
                        crypto::sha256_hex(archive), std::string(64, 'f')));
  EXPECT_FALSE(fs::exists(downloads_dir(data_dir) / "node-v24.21.0-linux-x64.tar.gz"));
  EXPECT_TRUE(fs::exists(node_dir(data_dir)));
}

TEST_F(NodeDownload, AServerThatStaysSilentIsGivenUp) {
  silent_seconds = 3;
  EXPECT_TRUE(std::holds_alternative<InstallHalt>(download()));
  EXPECT_EQ(
      last().output,
      fmt::format("{}/dist/v24.21.0/node-v24.21.0-linux-x64.tar.gz sent nothing for 1 seconds.",
                  server.origin()));
}

TEST_F(NodeDownload, ACancelReachesADownloadStillWaitingForItsAnswer) {
  silent_seconds = 3;
  silence = 10s;
  std::jthread cancel{[this] {
    std::this_thread::sleep_for(300ms);
    signal.first.offer(agents::StopKind::Learner);
  }};
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(std::get<InstallHalt>(download()).stopped, agents::StopKind::Learner);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 900ms);
}

TEST_F(NodeDownload, ACancelEndsTheDownloadAndLeavesTheOldNode) {
  streamed = true;
  cancel_mid_stream = true;
  files::make_folders(node_dir(data_dir));
  files::write_whole(node_dir(data_dir) / "old", "");
  const auto started = std::chrono::steady_clock::now();
  const auto halt = std::get<InstallHalt>(download());
  EXPECT_EQ(halt.stopped, agents::StopKind::Learner) << (steps.empty() ? "" : last().output);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
  EXPECT_TRUE(fs::exists(node_dir(data_dir) / "old"));
}

TEST_F(NodeDownload, WithoutALengthTheReleasesOwnSizeIsTheTotal) {
  streamed = true;
  ASSERT_TRUE(std::holds_alternative<NodeFound>(download())) << last().output;
  const auto& first =
      std::get<InstallDownload>(*std::ranges::find_if(events, [](const InstallEvent& happened) {
        return std::holds_alternative<InstallDownload>(happened);
      }));
  EXPECT_EQ(first.total, 58'088'022u);
}

TEST_F(NodeDownload, ANodeThatAnswersAnotherVersionIsNotTaken) {
  archive = node_archive("24.20.0");
  list = fmt::format("{}  node-v24.21.0-linux-x64.tar.gz\n", crypto::sha256_hex(archive));
  EXPECT_TRUE(std::holds_alternative<InstallHalt>(download()));
  EXPECT_EQ(last().output, fmt::format("Node 24.21.0 was unpacked to {} but doesn't run there.",
                                       node_dir(data_dir).string()));
}

}  // namespace
}  // namespace reva::video::tools
