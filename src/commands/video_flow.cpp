/*
 * Builds what the video flow runs on from the desk's shared state, and starts the task that
 * carries a take forward. The studio keeps a reference to that state, so a context must not
 * outlive it. `go_on` passes a running job to `spawn_advance`, whose task makes its own context
 * rather than sharing the command's.
 */
#include "commands/video_flow.hpp"

#include "agents/job/spec.hpp"
#include "base/log.hpp"
#include "commands/export_folders.hpp"
#include "video/flow/loop.hpp"
#include "video/tools/install.hpp"
#include "video/tools/runner.hpp"

namespace reva::commands {

namespace tools = video::tools;

std::variant<tools::Toolchain, std::string> DeskStudio::toolchain() const {
  return tools::toolchain(data_dir_);
}

std::variant<video::frames::Kit, std::string> DeskStudio::kit() const {
  return video::frames::Kit::own(data_dir_, stop_);
}

fs::path DeskStudio::shelf(std::string_view class_name) const {
  return portability::lesson_directory(state_, class_name);
}

video::flow::Desk flow_desk(AppState& state) {
  return {.db = state.db,
          .data_dir = state.data_dir,
          .jobs = state.jobs,
          .eligibility = state.eligibility,
          .runner = state.runner,
          .kiosk_engaged = state.kiosk_engaged,
          .preparing_ahead = state.preparing_ahead,
          .prep_gate = state.prep_gate,
          .tutor_work = state.tutor_work,
          .settings = {.env = agents::job::desk_environment()}};
}

// The context is built from the three members before it, so they must stay declared ahead of
// `ctx_`. The studio takes a copy of `stop`; only the last initializer may move it.
FlowContext::FlowContext(AppState& state, std::stop_token stop)
    : desk_(flow_desk(state)),
      voice_(std::make_shared<const execution_log::Feed>(state.feed), state.data_dir),
      studio_(state, stop),
      ctx_{.state = desk_,
           .voice = voice_,
           .studio = studio_,
           .emit = video::flow::emitter(state.events),
           .stop = std::move(stop)} {}

void spawn_advance(AppState& state, std::string id) {
  // Built before `id` is moved into the task, because the warning below still needs it.
  const auto name = "video " + id;
  const auto started = state.tasks.start(name, [&state, id = std::move(id)](std::stop_token stop) {
    FlowContext made{state, std::move(stop)};
    video::flow::advance(made.ctx(), id);
  });
  // Only a quitting desk starts nothing; the next start finds the take and marks it interrupted.
  if (!started) log::warn("{} was not started: the desk is quitting", name);
}

video::flow::VideoJob go_on(AppState& state, video::flow::VideoJob job) {
  // A job in another state goes back as it came, with no task started.
  if (job.status == "running") spawn_advance(state, job.id);
  return job;
}

}  // namespace reva::commands
