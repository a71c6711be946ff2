#include "video/run/tool.hpp"

#include <fmt/core.h>
#include <gmock/gmock.h>

#include "base/text.hpp"
#include "support/sandbox.hpp"

namespace reva::video::run {
namespace {

using namespace std::chrono_literals;
using namespace testing;

struct Tools : Test {
  std::variant<ToolRun, std::string> tool(std::string_view script,
                                          std::function<void(ToolSpec&)> adjust = {}) {
    auto spec =
        ToolSpec::make("Tool", reva::test::install_script("tool", script), reva::test::sandbox());
    if (adjust) adjust(spec);
    return run(spec, signal.second, [&](const agents::job::JobEvent& event) {
      if (const auto* note = std::get_if<agents::job::Note>(&event)) notes.push_back(note->text);
    });
  }
  std::pair<agents::job::StopSender, agents::job::StopReceiver> signal =
      agents::job::StopSignal::make();
  std::vector<std::string> notes;
};

TEST_F(Tools, RunsAToolAndKeepsWhatItSaid) {
  const auto result = std::get<ToolRun>(
      tool("printf 'a 45%%\\na 45%%\\na 45%% at 2x\\n\\033[31mred\\033[0m\\nbar\\033[1Gbar2\\n'; "
           "echo oops >&2; exit 3",
           [](ToolSpec& spec) { spec.keep_stdout = 4; }));
  EXPECT_EQ(result.code, 3);
  EXPECT_FALSE(result.succeeded());
  EXPECT_EQ(result.stdout_text, "a 45");
  EXPECT_TRUE(result.truncated);
  EXPECT_THAT(result.lines, Contains("red"));
  EXPECT_THAT(result.lines, Contains("bar2"));
  EXPECT_THAT(notes, Contains("Tool \u00b7 a 45%"));
  EXPECT_THAT(notes, Not(Contains("Tool \u00b7 a 45% at 2x")));
  EXPECT_THAT(result.failure("Tool"), StartsWith("Tool exited with status 3.\n"));
  EXPECT_EQ(result.last_line("oo"), "oops");
}

// Cut before its mask, the password's first digits would read as a port.
TEST_F(Tools, ALongLineIsMaskedBeforeItIsCut) {
  tool("head -c 16363 /dev/zero | tr '\\0' x; echo ' http://learner:47110Sec@host'");
  ASSERT_THAT(notes, SizeIs(1));
  EXPECT_EQ(notes[0], "Tool \u00b7 " + std::string(16363, 'x') + " http://learner:***@h");
}

TEST_F(Tools, RefusesWhatCannotStart) {
  signal.first.offer(agents::StopKind::Learner);
  EXPECT_EQ(std::get<ToolRun>(tool("exit 0")).stopped, agents::StopKind::Learner);
  auto spec = ToolSpec::make("ffprobe", "/no/such/ffprobe", reva::test::sandbox());
  auto fresh = agents::job::StopSignal::make();
  EXPECT_EQ(std::get<std::string>(run(spec, fresh.second, [](const auto&) {})),
            "ffprobe is missing: /no/such/ffprobe");
  spec.folder = "/no/such/folder";
  EXPECT_EQ(std::get<std::string>(run(spec, fresh.second, [](const auto&) {})),
            "ffprobe can't start: the folder /no/such/folder is missing.");
}

TEST_F(Tools, StopsASilentToolAndWhatItLeftBehind) {
  const auto result =
      std::get<ToolRun>(tool("sh -c 'sleep 60' & echo $! > \"$HOME/left\"; trap '' INT; sleep 60",
                             [](ToolSpec& spec) { spec.silence = 300ms; }));
  EXPECT_EQ(result.stopped, agents::StopKind::Idle);
  EXPECT_EQ(result.failure("Tool"), "Tool wrote nothing for too long, so it was stopped.");
  const auto left = text::trimmed(files::read(reva::test::home() / "left"));
  EXPECT_TRUE(reva::test::eventually(
      [&] {
        const auto stat = files::try_read(fs::path{"/proc"} / left / "stat");
        return !stat || stat->contains(") Z ");
      },
      5s));
}

TEST_F(Tools, WhatAToolLeftIsAskedToEndAndGivenItsGraceBeforeAnythingIsKilled) {
  // A helper in a session of its own that cleans up when asked.
  reva::test::allow_program("setsid");
  const auto helper = reva::test::install_script("helper", R"(
    trap 'echo TERM >> "$HOME/traps"; sleep 0.2; rm "$HOME/scratch"; exit 0' TERM
    touch "$HOME/scratch"
    while :; do sleep 0.05; done)");
  const auto leaves_a_helper = fmt::format(
      "setsid '{}' </dev/null >/dev/null 2>&1 &\n"
      "while [ ! -f \"$HOME/scratch\" ]; do sleep 0.01; done\n",
      helper.string());
  // The tool then fails, or ends of itself.
  for (const auto* then : {"echo 'Error: it broke'; sleep 60", "exit 0"}) {
    SCOPED_TRACE(then);
    fs::remove(reva::test::home() / "traps");
    tool(leaves_a_helper + then, [](ToolSpec& spec) {
      spec.silence = 10s;
      spec.failure_marks = {"Error:"};
    });
    EXPECT_EQ(files::try_read(reva::test::home() / "traps").value_or(""), "TERM\n");
    EXPECT_FALSE(fs::exists(reva::test::home() / "scratch"));
  }
}

TEST_F(Tools, ALineRepeatedWithoutEndStillMeetsTheSilenceLimit) {
  const auto result =
      std::get<ToolRun>(tool("while :; do echo same; sleep 0.05; done", [](ToolSpec& spec) {
        spec.silence = 400ms;
        spec.changed_only = true;
      }));
  EXPECT_EQ(result.stopped, agents::StopKind::Idle);
}

TEST(Cleaning, ASpinnersFramesReadAsOneLine) {
  for (const auto* frame : {"\u25D2  Looking for a browser", "\u25D1  Looking for a browser...",
                            "o  Looking for a browser.", "Looking for a browser"}) {
    EXPECT_EQ(steady(frame), "Looking for a browser") << frame;
  }
  EXPECT_EQ(steady("oh no"), "oh no");
  EXPECT_EQ(steady("0 files"), "0 files");
}

TEST(Cleaning, AFailureInBriefKeepsTheLastLineThatSaysSomething) {
  const ToolRun ran{.lines = {"\u2588\u2591\u2591  4%  Capturing frames",
                              "Render failed: out of memory", "\u2588\u2588\u2591  50%  Encoding"},
                    .code = 1};
  EXPECT_EQ(ran.brief_failure("HyperFrames render"),
            "HyperFrames render exited with status 1.\nRender failed: out of memory");
  const ToolRun bars_only{.lines = {"\u2591\u2591  0%"}, .code = 1};
  EXPECT_EQ(bars_only.brief_failure("HyperFrames render"),
            "HyperFrames render exited with status 1.");
}

TEST(Cleaning, DropsEscapesAndControls) {
  EXPECT_EQ(clean("\x1b[1;31mred\x1b[0m \x1b]0;title\x07ok\x01 "), "red ok");
}

}  // namespace
}  // namespace reva::video::run
