/*
 * Takes one agent stage of a take from admission to its closing row update. A runner check, a
 * database check and the registry can each refuse it before the row is touched. `begin_row` then
 * gives the narrowed spec, which both the job and `end_row` use. The job's outcome is held as a
 * value until the row is closed, and is then returned or thrown.
 */
#include "video/jobs/stage.hpp"

#include "base/log.hpp"
#include "video/jobs/rows.hpp"

namespace reva::video::jobs {

using agents::job::JobEvent;
using agents::job::StageRun;

StageRun run_stage(StageDesk& desk, const std::string& take, const agents::job::JobSpec& spec,
                   const agents::job::Sink& sink) {
  const auto rows = desk.eligibility.get(desk.runner, false, {spec.runner});
  const auto row =
      std::ranges::find(rows, spec.runner, &agents::eligibility::VideoEligibility::runner);
  constexpr std::string_view no_videos = "This runner makes no video lessons.";
  if (row == rows.end()) throw refuse(no_videos);
  if (!row->eligible) throw refuse(row->reason.value_or(std::string{no_videos}));
  return run_registered(desk, take, spec, sink);
}

StageRun run_registered(StageDesk& desk, const std::string& take, const agents::job::JobSpec& spec,
                        const agents::job::Sink& sink) {
  if (!desk.runner.db) throw refuse("A video stage needs the desk's database to record its spend.");
  const auto& database = *desk.runner.db;
  auto admitted = desk.registry.register_stage(take, spec.purpose, spec.grace);
  if (const auto* refused = std::get_if<std::string>(&admitted)) throw refuse(*refused);
  // Both names refer into `admitted`, which has to outlive the job that `stop` is handed to.
  auto& [registration, stop] = std::get<0>(admitted);
  const auto narrowed = begin_row(database, take, spec);

  const auto watching = [&](const JobEvent& event) {
    if (const auto* started = std::get_if<agents::job::Started>(&event)) {
      registration.started(started->pgid);
      try {
        record_start(database, take, started->pgid, started->at);
      } catch (const GenError& failure) {
        // Logged and not rethrown, since the process is already running and the registry has been
        // told its group.
        log::error("could not record the process of video stage {}: {}", take, failure.what());
      }
    }
    sink(event);
  };
  // However the stage fails, the take's row ends with it: left running, it could not be stopped
  // or started again until the next start.
  RunResult result = [&]() -> RunResult {
    try {
      return agents::job::run(desk.settings, desk.runner, narrowed, stop, watching);
    } catch (const GenError& failure) {
      return failure;
    } catch (const std::exception& failure) {
      // Other exceptions become a `GenError` too, so that `end_row` still gets an outcome to
      // store.
      return GenError::io(failure.what());
    }
  }();
  std::optional<std::string> unsaved;
  try {
    end_row(database, take, narrowed, result);
  } catch (const GenError& failure) {
    unsaved = failure.what();
  }
  // The stage's own error goes first, so a failed save is reported to the caller only for a stage
  // that succeeded.
  if (auto* failure = std::get_if<GenError>(&result)) throw *failure;
  if (unsaved) {
    throw refuse("The stage ran, but its video's spend could not be saved: " + *unsaved);
  }
  return std::get<StageRun>(std::move(result));
}

}  // namespace reva::video::jobs
