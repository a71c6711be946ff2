/*
 * Drives a claimed take from stage to stage until something ends the run, and writes down where it
 * ended. advance gets a halt from run, which holds the flow while steps loops, and leave then
 * stores that halt as the row's new state. steps reads the row and the folder again on each turn
 * and picks the next stage from what it finds, so a resumed take goes on from the files it has.
 * Once the words are approved, control passes to after_words and after_sketch, which start at most
 * one stage and return its halt.
 */
#include "video/flow/loop.hpp"

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/time.hpp"
#include "video/assemble/assembly.hpp"
#include "video/flow/blockers.hpp"
#include "video/flow/stages.hpp"
#include "video/frames/board_frames.hpp"
#include "video/jobs/rows.hpp"

namespace reva::video::flow {
namespace {

constexpr std::string_view paused_for_lock =
    "The desk is locked for study, so the video paused before its next stage. Resume it once "
    "the session is over.";
constexpr std::string_view sketch_stopped =
    "You stopped the sketch. The words stay approved; resume to sketch the frames.";
constexpr std::string_view quit_in_voicing =
    "The desk quit during the voicing. The script is kept as it reads now; resume to voice the "
    "lines that aren't voiced yet.";
constexpr std::string_view stopped_voicing =
    "You stopped the voicing. The script is kept as it reads now; resume to voice the lines "
    "that aren't voiced yet.";
constexpr std::string_view sketch_later =
    "The words are approved. Sketching the frames comes in a later version of Vellacord.";
constexpr std::string_view sketch_locked =
    "The words are approved. The desk is locked for study, so the frames are sketched once the "
    "session is over: resume the video then.";
constexpr std::string_view assemble_locked =
    "The sketch is approved. The desk is locked for study, so the video is assembled once the "
    "session is over: resume it then.";
constexpr std::string_view final_locked =
    "The desk is locked for study, so the final render didn't start. Render it once the session "
    "is over.";
constexpr std::string_view plan_missing =
    "This take's plan is missing from its folder. Start a new take.";
constexpr std::string_view approval_missing =
    "This take's approval is missing from its folder. Start a new take.";

// A file that can't be read counts as no approval here, unlike in required_approval, which lets
// the error through.
std::optional<take::Approval> words_approval(const take::Files& files) {
  try {
    return files.read<take::Approval>("approval.json");
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

script::Plan required_plan(const take::Files& files) {
  auto plan = files.plan();
  if (!plan) throw Refusal(std::string{plan_missing});
  return std::move(*plan);
}

take::Approval required_approval(const take::Files& files) {
  auto approval = files.read<take::Approval>("approval.json");
  if (!approval) throw Refusal(std::string{approval_missing});
  return std::move(*approval);
}

// Decides where a stop leaves the take. With the words approved, a quit stays a plain stop, while
// any other stop goes to the sketch gate or, once the sketch is approved, to stopped_after_sketch.
// Before that, a take that hasn't reached its script or is being revised just stops, and one that
// has reached it waits at the script gate, with a detail only when its voice isn't complete. If
// these files can't be read either, it is a plain stop.
Halt stop_between(Ctx& ctx, std::string_view id, agents::StopKind kind) {
  const auto quit = kind == agents::StopKind::Quit;
  try {
    const auto take = load(ctx.state, id);
    if (words_approval(take.files)) {
      if (quit) return Halt::Stopped{kind};
      if (sketch_approved(take.files)) return stopped_after_sketch(take.row, take.files);
      return Halt::AtGate{"sketch", std::string{sketch_stopped}};
    }
  } catch (const std::exception&) {
  }
  try {
    const auto take = load(ctx.state, id);
    const auto progress = take.files.progress();
    const auto plan = take.files.plan();
    if (!progress.reached_script || progress.revising) return Halt::Stopped{kind};
    if (voiced(take.files, plan)) return Halt::AtGate{"script", std::nullopt};
    return Halt::AtGate{"script", std::string{quit ? quit_in_voicing : stopped_voicing}};
  } catch (const std::exception&) {
    return Halt::Stopped{kind};
  }
}

// Finds the first thing that is out of date and starts only that: the frames, then the draft, then
// a requested final render. Say a frame was changed after the draft was assembled: the frames are
// current but the draft isn't, so the take is assembled again, even when its row is at the final
// stage.
Halt after_sketch(Ctx& ctx, jobs::FlowHold& hold, const Row& row, const take::Files& files) {
  const auto plan = required_plan(files);
  const auto approval = required_approval(files);
  const auto changes = frames::changes(files.folder());
  const auto locked = ctx.state.locked();
  if (!frames::current(files.folder(), plan, changes, approval.words)) {
    // The approval was given to another board than the one the words and changes make now.
    files.remove("sketch/approval.json");
    // The lock is looked at after the removal, so a take held back here resumes without an
    // approved sketch.
    if (locked) return Halt::HeldBack{"lock", std::string{sketch_locked}};
    return sketch_stage(ctx, hold, row, files, plan, approval);
  }
  if (!assemble::current(files.folder(), approval.words, changes)) {
    if (locked) return Halt::HeldBack{"lock", std::string{assemble_locked}};
    return assemble_stage(ctx, hold, row, files, plan, approval, changes);
  }
  if (row.stage == "final") {
    // Unlike the two holds above, this goes back to a gate: the draft is current, so the learner
    // can ask for the render again.
    if (locked) return Halt::AtGate{"preview", std::string{final_locked}};
    return final_stage(ctx, hold, row, files, plan, approval, changes);
  }
  return Halt::AtGate{"preview", std::nullopt};
}

Halt after_words(Ctx& ctx, jobs::FlowHold& hold, const Row& row, const take::Files& files) {
  if (row.tier != agents::VideoTier::Template) {
    return Halt::AtGate{"sketch", std::string{sketch_later}};
  }
  if (sketch_approved(files)) return after_sketch(ctx, hold, row, files);
  const auto plan = required_plan(files);
  const auto approval = required_approval(files);
  const auto changes = frames::changes(files.folder());
  // Frames already drawn for these words and changes go straight to the board, so a resume doesn't
  // sketch them twice. This comes before the lock check, as no stage has to start for it.
  if (frames::current(files.folder(), plan, changes, approval.words)) {
    const auto board = frames::board(files.folder());
    return Halt::AtGate{"sketch_board", board ? board_detail(*board) : std::nullopt};
  }
  if (ctx.state.locked()) return Halt::HeldBack{"lock", std::string{sketch_locked}};
  return sketch_stage(ctx, hold, row, files, plan, approval);
}

void keep_plan_use(Desk& desk, const Row& row) {
  // One guard covers the read and the write, and is passed to latest_rate_limit rather than taken
  // a second time.
  auto db = desk.db.lock();
  db->run("UPDATE lesson_video SET plan_use_end_json=?2 WHERE id=?1", row.id,
          jobs::latest_rate_limit(db, row.runner));
}

}  // namespace

// A stage that returns no halt has finished, and the loop goes round to choose again from what it
// left; every return ends the run.
Halt steps(Ctx& ctx, jobs::FlowHold& hold, std::string_view id) {
  auto& desk = ctx.state;
  while (true) {
    if (const auto kind = hold.stopped()) return stop_between(ctx, id, *kind);
    const auto [row, files] = load(desk, id);
    if (row.status != "running") return Halt::NoReason{};
    // Looked at before the next step is chosen, so a take with approved words doesn't reach the
    // passes or the voicing below.
    if (words_approval(files)) return after_words(ctx, hold, row, files);

    const auto brief = files.brief();
    auto progress = files.progress();
    const auto plan = files.plan();
    const auto next = next_step(progress, row.tier, plan, voiced(files, plan));
    if (const auto* pass = std::get_if<Pass>(&next.step)) {
      // The tools or the kit may have gone since the take was started or resumed.
      if (auto missing = studio_missing(ctx.studio, row.tier)) return Halt::Failure{*missing};
      // Asked before each pass rather than once per run, as the answer depends on the time and can
      // change between passes.
      if (auto blocker = stage_blocker(desk, row, row.overage_opt_in, time::now())) {
        return Halt::HeldBack{std::move(blocker->kind), std::move(blocker->detail)};
      }
      if (auto halt = model_stage(ctx, hold, row, files, brief, *pass)) return std::move(*halt);
    } else if (std::holds_alternative<NextStep::Voice>(next.step)) {
      // The voicing looks at the lock itself, as stage_blocker is asked only before a pass.
      if (desk.locked()) return Halt::HeldBack{"lock", std::string{paused_for_lock}};
      if (auto halt = voice_stage(ctx, row, files, brief, *plan)) {
        // The desk's quit cuts the voicing short, which is no failure of the narration: the take
        // ends as a stop between stages ends it.
        if (ctx.stop.stop_requested()) {
          // When the hold records no stop of its own, the desk's token alone counts as a quit.
          return stop_between(ctx, id, hold.stopped().value_or(agents::StopKind::Quit));
        }
        return std::move(*halt);
      }
    } else {
      // Recorded before the halt, as stop_between reads it to tell a take that has its script from
      // one still being written.
      progress.reached_script = true;
      files.write(".vellacord/progress.json", progress);
      keep_plan_use(desk, row);
      return Halt::AtGate{"script", std::nullopt};
    }
  }
}

namespace {

Halt run(Ctx& ctx, std::string_view id) {
  auto held = ctx.state.jobs.hold_flow(std::string{id});
  if (auto* refusal = std::get_if<std::string>(&held)) {
    // A hold refused because the desk is quitting is a stop, not a failure of the take.
    if (ctx.state.jobs.quitting()) return Halt::Stopped{agents::StopKind::Quit};
    return Halt::Failure{*refusal};
  }
  auto& hold = std::get<jobs::FlowHold>(held);
  try {
    return steps(ctx, hold, id);
  } catch (const Stopped& stopped) {
    // Cut short while it waited, say for the template kit: a stop, never the take's failure.
    if (ctx.stop.stop_requested() || hold.stopped()) {
      return Halt::Stopped{hold.stopped().value_or(agents::StopKind::Quit)};
    }
    return Halt::Failure{stopped.what()};
  } catch (const std::exception& error) {
    return Halt::Failure{error.what()};
  }
}

// A run that ended in the middle of a revision goes back to the script gate instead.
void leave(Ctx& ctx, std::string_view id, const Halt& halt) {
  // A take that can't be loaded counts as not being revised, and is settled by its halt.
  std::optional<Loaded> take;
  bool revising = false;
  try {
    take = load(ctx.state, id);
    revising = take->files.progress().revising;
  } catch (const std::exception&) {
  }
  if (revising) {
    back_to_script(ctx.state, take->files, id, revision_words(take->row, halt));
  } else {
    settle(ctx.state.db.lock(), id, halt);
  }
}

}  // namespace

void advance(Ctx& ctx, std::string_view id) {
  try {
    // The flow hold is dropped inside `run`, before the take is written.
    const auto halt = run(ctx, id);
    try {
      leave(ctx, id, halt);
    } catch (const std::exception& error) {
      log::error("video take {} could not be left as it stopped: {}", id, error.what());
    }
  } catch (const std::exception& error) {
    log::error("video take {} could not be left as it stopped: {}", id, error.what());
  }
  // Reached after a logged failure too, so the interface hears of the run's end in either case.
  announce(ctx, id);
}

}  // namespace reva::video::flow
