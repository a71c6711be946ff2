#include "commands/areas.hpp"
#include "shell/state.hpp"

namespace reva::commands {
namespace {

using agents::eligibility::VideoEligibility;

bool stop_video_stage(AppState& state) { return state.jobs.stop(agents::StopKind::Learner); }

std::vector<VideoEligibility> get_video_eligibility(AppState& state, std::stop_token, bool force) {
  return state.eligibility.get(state.runner, force);
}

}  // namespace

void add_video(Table& table) {
  table.sync("stop_video_stage", stop_video_stage);
  table.async("get_video_eligibility", get_video_eligibility, {"force"});
}

}  // namespace reva::commands
