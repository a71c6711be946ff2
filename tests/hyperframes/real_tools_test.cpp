// The real video tools: HyperFrames installed by the desk with a real `npm ci` from the pinned
// list, on the npm package's Node 24 with the machine's npm beside it, Debian's headless shell in
// the home's puppeteer cache, and the machine's FFmpeg. What npm installed is kept in the build
// folder until the pinned list changes.

#include <gmock/gmock.h>

#include "base/crypto.hpp"
#include "platform/folders.hpp"
#include "support/desk.hpp"
#include "support/sandbox.hpp"
#include "video/machine_tools.hpp"
#include "video/run/tool.hpp"
#include "video/tools/discovery.hpp"
#include "video/tools/layout.hpp"
#include "video/tools/runner.hpp"

namespace reva::video::tools {
namespace {

using namespace testing;

const fs::path cache = test::build_folder() / "video-tools-cache";

std::string pinned_lock() {
  return crypto::sha256_hex(
      files::read(test::source_folder() / "resources/video-tools/package-lock.json"));
}

/// Puts back what an earlier run installed from the same pinned list.
void restore(const fs::path& data_dir) {
  const auto bytes = files::try_read(cache / "state/hyperframes.json");
  const auto kept = bytes ? json::try_read<HyperframesMarker>(*bytes) : std::nullopt;
  if (!kept || kept->lock_sha256 != pinned_lock()) return;
  files::make_folders(tools_dir(data_dir));
  fs::copy(cache, tools_dir(data_dir),
           fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

void keep(const fs::path& data_dir) {
  fs::remove_all(cache);
  files::make_folders(cache / "state");
  fs::copy(tools_dir(data_dir) / "node_modules", cache / "node_modules",
           fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  for (const auto* name : {"package.json", "package-lock.json", "state/hyperframes.json"}) {
    fs::copy_file(tools_dir(data_dir) / name, cache / name);
  }
}

struct RealTools : Test {
  // npm goes through the proxy that the desk's check of the registry took, and the test's proxy
  // for every address leads nowhere.
  RealTools() { test::unset_env("all_proxy"); }

  bool ready = test::place_machine_tools();
};

TEST_F(RealTools, TheDeskInstallsHyperframesAndReportsEveryTool) {
  ASSERT_TRUE(ready)
      << "the npm package's Node, the machine's npm or Debian's headless shell is missing";
  restore(test::Desk::data_folder());
  test::Desk desk;

  const auto steps = desk.call("install_video_tools");
  std::vector<std::string> names;
  for (const auto& step : steps) {
    EXPECT_TRUE(step["ok"].get<bool>()) << step["step"] << ": " << step["output"];
    names.push_back(step["step"].get<std::string>());
  }
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[0], "Node 24.21.0");
  EXPECT_THAT(names[1],
              AnyOf(fmt::format("HyperFrames {}", hyperframes_release),
                    fmt::format("Installing HyperFrames {} (about 33 MB)", hyperframes_release)));
  EXPECT_EQ(names[2], "Chrome headless shell 152.0.7977.30");
  EXPECT_THAT(steps[2]["output"].get<std::string>(),
              StartsWith("in this machine's puppeteer cache: "));
  EXPECT_EQ(names[3], "FFmpeg");
  EXPECT_EQ(names[4], "Video tools ready");
  keep(test::Desk::data_folder());

  const auto tools = desk.call("get_video_tools");
  EXPECT_TRUE(tools["ready"].get<bool>());
  for (const auto& row : tools["components"]) {
    EXPECT_TRUE(row["found"].get<bool>()) << row["id"] << ": " << row["why"];
    EXPECT_EQ(row["action"], "none");
  }
  EXPECT_EQ(tools["components"][1]["version"], hyperframes_release);
  EXPECT_EQ(tools["components"][1]["source"], "desk");
  EXPECT_EQ(tools["room_needed_bytes"], 0);

  // The pipeline's own way of running HyperFrames, with the toolchain the desk found.
  const auto chain = std::get<Toolchain>(toolchain(test::Desk::data_folder()));
  EXPECT_TRUE(chain.ffmpeg);
  EXPECT_TRUE(chain.ffprobe);
  auto spec = hyperframes_run(chain, "--version", {}, chain.home);
  const auto signal = agents::job::StopSignal::make();
  const auto ran = std::get<run::ToolRun>(run::run(spec, signal.second, [](const auto&) {}));
  EXPECT_TRUE(ran.succeeded()) << ran.failure(spec.label);
  EXPECT_THAT(ran.lines, Contains(std::string{hyperframes_release}));
}

}  // namespace
}  // namespace reva::video::tools
