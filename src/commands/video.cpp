#include "commands/areas.hpp"
#include "shell/state.hpp"
#include "video/brief/brief.hpp"

namespace reva::commands {
namespace {

using agents::eligibility::VideoEligibility;

bool stop_video_stage(AppState& state) { return state.jobs.stop(agents::StopKind::Learner); }

std::vector<VideoEligibility> get_video_eligibility(AppState& state, std::stop_token, bool force) {
  return state.eligibility.get(state.runner, force);
}

video::brief::Brief get_video_brief(AppState& state, std::stop_token stop,
                                    const std::string& session_id,
                                    const video::brief::Choices& choices) {
  return video::brief::for_session({.db = state.db,
                                    .data_dir = state.data_dir,
                                    .eligibility = state.eligibility,
                                    .runner = state.runner,
                                    .registry = state.jobs,
                                    .kiosk_engaged = state.kiosk_engaged,
                                    .preparing_ahead = state.preparing_ahead,
                                    .prep_gate = state.prep_gate,
                                    .today = AppState::today()},
                                   session_id, choices, stop);
}

}  // namespace

void add_video(Table& table) {
  table.sync("stop_video_stage", stop_video_stage);
  table.async("get_video_eligibility", get_video_eligibility, {"force"});
  table.async("get_video_brief", get_video_brief, {"sessionId", "choices"});
}

}  // namespace reva::commands
