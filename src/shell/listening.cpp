#include "shell/listening.hpp"

#include <memory>

#include "audio/record.hpp"
#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"

namespace reva::shell {

audio::Desk narration_desk(AppState& state) {
  return {state.db, state.generator, state.data_dir, state.feed, state.events};
}

void narrate(AppState& state, std::string session_id, audio::Asked asked) {
  // Under way from the moment it is asked for, so that a restore that comes before its task has
  // started finds it. Its task's stop is passed on once the task runs.
  std::shared_ptr<WorkUnderWay::Held> narrating;
  std::stop_source task_stopped;
  try {
    narrating = std::make_shared<WorkUnderWay::Held>(state.tutor_work.begin(
        {.what = "A lesson's narration is being made"}, task_stopped.get_token()));
  } catch (const Refusal& refused) {
    if (asked == audio::Asked::ByLearner) throw;
    log::warn("audio for {}: {}", text::quoted(session_id), refused.what());
    return;
  }
  state.tasks.start("narration", [&state, session_id = std::move(session_id), asked, narrating,
                                  task_stopped](const std::stop_token& stop) mutable {
    const std::stop_callback passed_on{stop, [&task_stopped] { task_stopped.request_stop(); }};
    try {
      audio::prepare_for_session(narration_desk(state), session_id, asked, narrating->stop());
    } catch (const Stopped&) {
      // Quitting; the next start finds the record cut off and makes it again.
    } catch (const std::exception& failure) {
      log::warn("audio for {}: {}", text::quoted(session_id), failure.what());
    }
  });
}

void narrate_cut_off(AppState& state) {
  std::vector<std::string> cut_off;
  log::on_failure(log::Level::Error, "could not take up the narrations the last run left open",
                  [&] { cut_off = audio::take_up_interrupted(state.db.lock()); });
  if (!cut_off.empty()) {
    log::info("making again {} narration(s) that the last run left unfinished", cut_off.size());
  }
  for (auto& session_id : cut_off) narrate(state, std::move(session_id), audio::Asked::AfterCutOff);
}

}  // namespace reva::shell
