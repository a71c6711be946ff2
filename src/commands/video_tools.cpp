// Finding, installing and removing the tools that video lessons are rendered with.

#include <fmt/format.h>

#include "base/error.hpp"
#include "commands/areas.hpp"
#include "shell/state.hpp"
#include "video/tools/install.hpp"
#include "video/tools/summary.hpp"

namespace reva::commands {
namespace {

using namespace video::tools;

/// Keeps every take from its next stage while the tools change under it.
video::jobs::ToolsHold hold_takes(AppState& state) {
  auto held = state.jobs.hold_for_tools();
  // A refusal leaves as an exception, so a caller that gets past this call does hold the takes.
  if (auto* refusal = std::get_if<std::string>(&held)) throw Refusal(*refusal);
  return std::get<video::jobs::ToolsHold>(std::move(held));
}

std::optional<Pin> pin() { return Pin::built_in(); }

VideoTools get_video_tools(AppState& state, std::stop_token) {
  auto tools = summarize(state.data_dir, discover(state.data_dir, Machine::current(), pin()));
  // What is found on disk does not tell of an install under way; the shared install state does, so
  // it is filled in afterwards.
  tools.installing = state.installs.installing();
  return tools;
}

/// Says each step in the execution log and hands it to the interface.
void report(AppState& state, const InstallEvent& happened) {
  std::visit(
      [&](const auto& record) {
        using Kind = std::decay_t<decltype(record)>;
        if constexpr (std::is_same_v<Kind, InstallBegin>) {
          state.feed.say(record.step + "…");
        } else if constexpr (std::is_same_v<Kind, InstallLine>) {
          state.feed.say("  " + record.line);
        } else if constexpr (std::is_same_v<Kind, InstallEnd>) {
          // A failed step brings its output into the log, a good one only its name.
          state.feed.say(record.step.ok
                             ? fmt::format("{}: done", record.step.step)
                             : fmt::format("{}: failed\n{}", record.step.step, record.step.output));
        }
      },
      happened);
  // The log already has the step, so a standard exception from the emitter is dropped here rather
  // than ending the install halfway.
  try {
    state.events.emit(video_tools_progress, happened);
  } catch (const std::exception&) {
  }
}

// Claims the install first and the takes second, then runs the steps and answers with their
// results, failed ones included. A refusal of either claim throws before a step has run. Both
// claims are locals, so they last until the function returns.
std::vector<pyenv::Step> install_video_tools(AppState& state, std::stop_token stop) {
  auto begun = state.installs.begin();
  if (const auto* refusal = std::get_if<std::string>(&begun)) throw Refusal(*refusal);
  auto [guard, receiver] = std::get<0>(std::move(begun));
  const auto held = hold_takes(state);
  std::vector<pyenv::Step> steps;
  {
    // The block ends the lives of the log entry, the stop callback and the installer before the
    // steps are returned. If `stop` was requested already, the callback runs at once as it is
    // constructed, ahead of the first step.
    const auto run = state.feed.begin("video-tools:install", "desk");
    // A desk that stops its tasks is quitting, whichever way it got there.
    const std::stop_callback quitting{stop, [&state] { state.installs.stop_for_quit(); }};
    Install install{state.data_dir, receiver,
                    [&state](const InstallEvent& happened) { report(state, happened); }};
    const auto halt = install.all(Machine::current(), pin(), NodeSource::built_in());
    // Only a stop gets this closing message, worded by whether the desk quits or the learner
    // cancelled. A halt for another reason passes by.
    if (halt && halt->stopped) {
      install.end("Install stopped", false,
                  *halt->stopped == agents::StopKind::Quit
                      ? "Stopped because the desk is quitting. Nothing half done is marked "
                        "installed."
                      : "Cancelled. Nothing half done is marked installed; install again to "
                        "finish.");
    }
    steps = install.steps();
    // One failed step is enough to keep this line out of the log.
    if (std::ranges::all_of(steps, &pyenv::Step::ok)) {
      state.feed.say("Video tools installed and checked.");
    }
    // The answer below carries the same steps, so a failed event costs the caller nothing.
    try {
      state.events.emit(video_tools_steps, steps);
    } catch (const std::exception&) {
    }
  }
  return steps;
}

bool cancel_video_tools_install(AppState& state) { return state.installs.cancel(); }

void remove_video_tools(AppState& state, std::stop_token) {
  // Asked before the takes are held, so that the learner is told to cancel the install.
  if (state.installs.installing()) {
    throw Refusal("The video tools are being installed. Cancel the install first.");
  }
  // Held to the end of the function, so no take enters its next stage while the tools are being
  // deleted.
  const auto held = hold_takes(state);
  if (auto failure = video::tools::remove(state.data_dir)) throw Refusal(*failure);
}

}  // namespace

void add_video_tools(Table& table) {
  table.async("get_video_tools", get_video_tools);
  table.async("install_video_tools", install_video_tools);
  table.sync("cancel_video_tools_install", cancel_video_tools_install);
  table.async("remove_video_tools", remove_video_tools);
}

}  // namespace reva::commands
