/*
 * Applies the learner's edits to a sketched take's frames and moves an approved board on to
 * assembly. Both edits read the plan and the saved changes through `at_frames_of`, try the new
 * state on a copy, and hand old and new changes to `change_frame` only when no check objects. The
 * plan itself isn't edited: what the frames show is worked out from the plan and the changes
 * together. Approval tests the board against that same pair, then writes the approval file, moves
 * the stage and claims the take, in that order.
 */
#include "video/flow/sketch_gate.hpp"

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/time.hpp"
#include "video/flow/frame_change.hpp"
#include "video/flow/gate.hpp"
#include "video/flow/loop.hpp"
#include "video/flow/plan_check.hpp"
#include "video/flow/script_gate.hpp"
#include "video/flow/stages.hpp"
#include "video/frames/board_frames.hpp"
#include "video/script/check.hpp"

namespace reva::video::flow {
namespace {

constexpr std::string_view locked_text =
    "The desk is locked for study. Change the frames once the session is over.";

/// What both changes of the frames read first, once the take is known to wait for them.
struct AtFrames {
  // A reference, not a copy, so what `gate.take()` refers to must outlive this struct. Both
  // callers declare their gate first.
  const Loaded& take;
  // The plan without the changes. Comparing a new value with it tells whether the learner has gone
  // back to the original.
  script::Plan plan;
  frames::Changes changes;
  script::Plan effective;
};

// The take's state and the desk lock are checked before any file is read, so a take that can't be
// changed gets that reason and not one about its folder.
AtFrames at_frames_of(Ctx& ctx, const Gate& gate) {
  const auto& take = gate.take();
  at_frames(take.row);
  if (ctx.state.locked()) throw Refusal(std::string{locked_text});
  auto plan = plan_in(take.files);
  auto changes = frames::changes(take.files.folder());
  // Worked out before the return moves `plan` and `changes` away, since it reads both.
  auto effective = frames::effective(plan, changes);
  return {take, std::move(plan), std::move(changes), std::move(effective)};
}

/// The board's blocking findings, each given to the frame its time falls in.
std::vector<std::string> blocking_in(const frames::Board& board) {
  std::vector<hyperframes::Placed> placed;
  for (const auto& frame : board.frames) placed.push_back({frame.id, frame.start, frame.duration});
  return hyperframes::blocking_by_frame(board.check, placed);
}

constexpr std::string_view stale_board =
    "The sketch doesn't show the frames as they are now. Resume the video to sketch them again.";

/// Claims the take whose board is approved, or says why it waits at its assembly.
VideoJob assemble_after_approval(Ctx& ctx, Gate& gate) {
  const auto& row = gate.row();
  try {
    gate.claim("UPDATE lesson_video SET status='running',stop_detail=NULL");
  } catch (const std::exception& refused) {
    // The WHERE clause limits the note to a take still awaiting at `assemble`; if it has moved on
    // meanwhile, no row matches and nothing is overwritten.
    ctx.state.db.lock()->run(
        "UPDATE lesson_video SET stop_detail=?2,updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') "
        "WHERE id=?1 AND status='awaiting' AND stage='assemble'",
        row.id,
        fmt::format("The sketch is approved. {} Resume this video to assemble it.",
                    refused.what()));
    announce(ctx, row.id);
    return job(ctx.state, row.id);
  }
  return gate.hand_on();
}

}  // namespace

// The stage counts as well as the status: a take awaiting at `assemble`, as after a stopped
// assembly, is refused too.
void at_frames(const Row& row) {
  if (row.status != "awaiting" || (row.stage != "sketch_board" && row.stage != "preview")) {
    throw Refusal(
        "This take isn't waiting at its sketch board or its preview, so its frames can't be "
        "changed now.");
  }
}

// Counts from zero. `set_frame_template` looks the place up in the effective plan and uses it on
// the unchanged plan as well, so both must list their frames in the same order.
std::size_t frame_index(const script::Plan& plan, std::string_view frame_id) {
  const auto& frames = plan.storyboard.frames;
  const auto found = std::ranges::find(frames, frame_id, &script::Frame::id);
  if (found == frames.end()) throw Refusal("That frame isn't in the storyboard.");
  return static_cast<std::size_t>(found - frames.begin());
}

// Finds the line in the effective script, then the frame that shows it, and tests the new words
// there before anything is saved.
VideoJob set_frame_words(Ctx& ctx, const WordsChange& change) {
  Gate gate{ctx, change.id};
  const auto at = at_frames_of(ctx, gate);
  const auto& row = at.take.row;
  const auto words_now = tidy(change.on_screen);
  const auto& lines = at.effective.script.lines;
  const auto line = std::ranges::find(lines, change.line_id, &script::Line::id);
  if (line == lines.end()) throw Refusal("That line isn't in the script.");
  // Compared after tidying, with what the frame shows now and not with the plan. Equal words end
  // here, with no check run and nothing saved.
  if (line->on_screen == words_now) return job(ctx.state, row.id);

  const auto& frames = at.effective.storyboard.frames;
  // The first frame that lists the line is taken, and only its template is asked about the new
  // words.
  const auto frame = std::ranges::find_if(frames, [&](const script::Frame& candidate) {
    return std::ranges::find(candidate.line_ids, change.line_id) != candidate.line_ids.end();
  });
  if (frame == frames.end()) throw Refusal("That line isn't on any frame.");
  const auto index = static_cast<std::size_t>(frame - frames.begin());

  // A copy, because `change_frame` needs the changes from before as well as after.
  auto after = at.changes;
  const auto own = std::ranges::find(at.plan.script.lines, change.line_id, &script::Line::id);
  // Words equal to the plan's own drop the entry instead of storing it. If the plan says "Heat"
  // and the change says "Warmth", typing "Heat" again leaves no entry for the line.
  if (own != at.plan.script.lines.end() && own->on_screen == words_now) {
    after.words.erase(change.line_id);
  } else {
    after.words[change.line_id] = words_now;
  }
  const auto effective = frames::effective(at.plan, after);
  // `index` comes from the earlier effective plan and still fits, since only words differ between
  // the two.
  if (const auto refusal = frames::template_refuses(effective, index, frame->template_)) {
    throw Refusal("The words can't be saved: " + *refusal);
  }
  // Throws when the take's voice doesn't cover the plan, so words can't be changed without it.
  const auto made = making(ctx, row, at.take.files, at.plan);
  // The whole plan is checked with the new words in place, not just the changed line.
  if (const auto problems =
          check_plan(at.take.files, row, made.brief, made.check, effective, false);
      !problems.empty()) {
    throw Refusal("The words can't be saved: " + words(problems));
  }
  return change_frame(ctx, gate, frame->id, at.plan, made, at.changes, after);
}

// Works like `set_frame_words`, but tries the template through `with_template` first and builds
// the changes to save only once it has passed.
VideoJob set_frame_template(Ctx& ctx, const TemplateChange& change) {
  Gate gate{ctx, change.id};
  const auto at = at_frames_of(ctx, gate);
  const auto& row = at.take.row;
  const auto index = frame_index(at.effective, change.frame_id);
  const auto which = change.template_;
  if (at.effective.storyboard.frames[index].template_ == which) return job(ctx.state, row.id);

  const auto made = making(ctx, row, at.take.files, at.plan);
  const auto effective = frames::with_template(at.plan, at.changes, index, which);
  auto refusal = frames::template_refuses(effective, index, which);
  // The script check runs only if the template itself accepts the frame, so the learner reads one
  // kind of reason at a time.
  if (!refusal) {
    const auto checked = script::check(effective,
                                       {.lesson = made.lesson,
                                        .check = made.check,
                                        .bans = made.brief.bans,
                                        .voiced = nullptr,
                                        .tier = row.tier},
                                       false);
    if (const auto* problems = std::get_if<std::vector<script::Problem>>(&checked)) {
      refusal = words(*problems);
    }
  }
  if (refusal) {
    // People count frames from one: index 0 reads "Frame 1".
    throw Refusal(
        fmt::format("Frame {} can't be a {} frame: {}", index + 1, script::name(which), *refusal));
  }

  auto after = at.changes;
  // Going back to the plan's template removes the entry, so a stored entry differs from the plan
  // when it is made.
  if (at.plan.storyboard.frames[index].template_ == which) {
    after.templates.erase(change.frame_id);
  } else {
    after.templates[change.frame_id] = which;
  }
  return change_frame(ctx, gate, change.frame_id, at.plan, made, at.changes, after);
}

// Narrower than `at_frames`: a take at its preview can change frames but can't be approved again
// here.
VideoJob approve_sketch(Ctx& ctx, std::string_view id) {
  Gate gate{ctx, id};
  const auto& take = gate.take();
  const auto& row = take.row;
  if (row.status != "awaiting" || row.stage != "sketch_board") {
    throw Refusal(
        "This take isn't waiting at its sketch board, so its frames can't be changed now.");
  }
  if (ctx.state.locked()) throw Refusal(std::string{locked_text});
  // Asked before anything is written, so a busy desk leaves the take unapproved. A job that starts
  // after this point is met by `assemble_after_approval` instead.
  if (job_running(ctx.state, ctx.state.db.lock())) {
    throw Refusal("Another video is being made. One video is made at a time.");
  }
  const auto plan = plan_in(take.files);
  const auto approval = approval_in(take.files);
  const auto changes = frames::changes(take.files.folder());
  // Plan, changes and approved words must all still match the sketch; otherwise the learner would
  // approve frames that differ from those assembled.
  if (!frames::current(take.files.folder(), plan, changes, approval.words)) {
    throw Refusal(std::string{stale_board});
  }
  if (!voiced(take.files, plan)) {
    throw Refusal(
        "The take's voice is missing from its folder, so its video can't be assembled. Start a "
        "new take.");
  }
  const auto board = frames::board(take.files.folder());
  if (!board) throw Refusal(std::string{stale_board});
  if (const auto blocking = blocking_in(*board); !blocking.empty()) {
    throw Refusal(check_found(blocking));
  }

  // Written before the stage moves, so that a take at `assemble` already has its approval on disk.
  // It records the changes the learner approved.
  take.files.write(
      "sketch/approval.json",
      frames::SketchApproval{.approved_at = time::rfc3339(time::now()), .changes = changes});
  // When the move is refused the file is taken back, or the take would look approved while
  // standing elsewhere.
  if (!gate.move_to("assemble", std::nullopt)) {
    take.files.remove("sketch/approval.json");
    throw Refusal("This take changed meanwhile. Look at it again.");
  }
  return assemble_after_approval(ctx, gate);
}

// Picks the gate by what exists on disk: with nothing assembled the take returns to `assemble`,
// otherwise to `preview`, where a draft can be watched.
Halt stopped_after_sketch(const Row& row, const take::Files& files) {
  if (!assembled(files)) {
    return Halt::AtGate{"assemble",
                        "You stopped the assembly. The sketch stays approved; resume to assemble "
                        "the video."};
  }
  if (row.stage == "final") {
    return Halt::AtGate{"preview",
                        "You stopped the final render. The draft is kept; render the final video "
                        "when you're ready."};
  }
  // Assembled, but not stopped in the final render: the take waits at its preview with no note.
  return Halt::AtGate{"preview", std::nullopt};
}

}  // namespace reva::video::flow
