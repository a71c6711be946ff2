/*
 * Runs what the learner can do to a script that waits for approval: mark lines, edit one, or
 * approve the words. Each operation opens a `Gate`, requires the take to be awaiting at "script",
 * checks its input against the stored plan, and only then writes. Marks and approval live as files
 * in the take's folder, while status and stage live in the row, so the order of those writes
 * matters. Approval is the step that leaves the gate: it moves the take to "sketch" and, for a
 * template take, tries to claim it at once.
 */
#include "video/flow/script_gate.hpp"

#include <cmath>
#include <set>

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "video/flow/plan_check.hpp"
#include "video/flow/stages.hpp"
#include "video/frames/root.hpp"
#include "video/script/check.hpp"
#include "video/script/length.hpp"
#include "video/voice/manifest.hpp"

namespace reva::video::flow {

// Both parts are needed: a take can wait at another stage, and one at "script" may be running
// while a line is voiced or a revision is made.
void require_script_gate(const Row& row) {
  if (row.status != "awaiting" || row.stage != "script") {
    throw Refusal("This take isn't waiting at its script, so its words can't be changed now.");
  }
}

script::Plan plan_in(const take::Files& files) {
  auto plan = files.plan();
  if (!plan) throw Refusal("This take's plan is missing from its folder. Start a new take.");
  return *std::move(plan);
}

take::Approval approval_in(const take::Files& files) {
  auto approval = files.read<take::Approval>("approval.json");
  if (!approval)
    throw Refusal("This take's approval is missing from its folder. Start a new take.");
  return *std::move(approval);
}

namespace {

// Counted after the note is tidied, so runs of spaces don't use it up; a note of exactly 500
// characters passes.
constexpr std::size_t note_limit_chars = 500;

bool in_script(const script::VideoScript& script, std::string_view line_id) {
  return std::ranges::any_of(script.lines, [&](const auto& line) { return line.id == line_id; });
}

// Builds a new list in the given order and throws at the first bad mark. The caller writes only
// after this returns, so a refusal leaves the stored marks as they were.
std::vector<take::Mark> checked_marks(const script::Plan& plan,
                                      const std::vector<take::Mark>& marks) {
  std::vector<take::Mark> kept;
  std::set<std::string, std::less<>> seen;
  for (const auto& mark : marks) {
    if (!in_script(plan.script, mark.line_id)) {
      throw Refusal("Line {} isn't in the script.", text::quoted(mark.line_id));
    }
    // `insert` reports false in `second` when the id was already there, which is how a repeated
    // line shows.
    if (!seen.insert(mark.line_id).second) throw Refusal("Line {} is marked twice.", mark.line_id);
    auto note = tidy(mark.note);
    if (note.empty()) throw Refusal("Say what is wrong with line {}.", mark.line_id);
    if (text::char_count(note) > note_limit_chars) {
      throw Refusal("Keep each note under {} characters.", note_limit_chars);
    }
    kept.push_back({mark.line_id, std::move(note)});
  }
  return kept;
}

/// The length record alone says whether the script must be trimmed, and whether its cuts would do.
void refuse_over_long(const script::Length& length) {
  if (!length.trim) return;
  const auto* advice = length.trim->enough ? "Apply one of its ranked cuts, or shorten a line,"
                                           : "Shorten a line, or mark lines for a revision,";
  // The percentage is rounded because the subtraction isn't exact: a factor of 1.15, for example,
  // would come out just under 15 and be cut to 14.
  throw Refusal(fmt::format(
      "The script runs {} s with its real voice, more than {}% over the {} s this video may "
      "take. {} before approving the words.",
      std::llround(length.seconds), std::llround((script::trim_factor - 1) * 100),
      length.seconds_max, advice));
}

/// Moves the take to its sketch, or takes the approval back when it can't.
void approve_in_row(Gate& gate) {
  bool moved = false;
  try {
    moved = gate.move_to(
        "sketch",
        "The words are approved. Sketching the frames comes in a later version of Vellacord.");
  } catch (const std::exception&) {
    // The loop reads any approval as approved words, so one the row doesn't show must go.
    gate.files().remove("approval.json");
    throw;
  }
  if (!moved) {
    gate.files().remove("approval.json");
    throw Refusal("This take changed meanwhile. Look at it again.");
  }
}

// The update finds only a take still waiting at its sketch, so one that has gone on keeps its own
// detail. The event and the returned job show the row as it then is.
VideoJob wait_at_sketch(Ctx& ctx, std::string_view id, const std::string& reason) {
  ctx.state.db.lock()->run(
      "UPDATE lesson_video SET stop_detail=?2,updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') "
      "WHERE id=?1 AND status='awaiting' AND stage='sketch'",
      id, reason);
  announce(ctx, id);
  return job(ctx.state, id);
}

}  // namespace

// Stores the list as a whole, not merged with earlier marks. An empty list removes the file, which
// also clears the way for `approve_script`, since that refuses while marks exist.
VideoJob mark_script_lines(Ctx& ctx, std::string_view id, const std::vector<take::Mark>& marks) {
  const Gate gate{ctx, id};
  const auto& take = gate.take();
  require_script_gate(take.row);
  const auto kept = checked_marks(plan_in(take.files), marks);
  if (kept.empty()) {
    take.files.remove("marks.json");
  } else {
    take.files.write("marks.json", kept);
  }
  announce(ctx, take.row.id);
  return job(ctx.state, take.row.id);
}

VideoJob edit_script_line(Ctx& ctx, const LineEdit& edit) {
  Gate gate{ctx, edit.id};
  const auto& take = gate.take();
  require_script_gate(take.row);
  if (ctx.state.locked()) {
    throw Refusal("The desk is locked for study. Edit the line once the session is over.");
  }
  const auto brief = take.files.brief();
  auto plan = plan_in(take.files);
  // This points into `plan`, so the changes below edit the plan itself. It isn't to be used once
  // the script is moved from for its new estimates.
  const auto line = std::ranges::find(plan.script.lines, edit.line_id, &script::Line::id);
  if (line == plan.script.lines.end()) throw Refusal("That line isn't in the script.");

  const auto before = *line;
  if (edit.spoken) line->spoken = tidy(*edit.spoken);
  if (edit.on_screen) line->on_screen = tidy(*edit.on_screen);
  // Words that are equal after tidying end the call here, so adding a stray space doesn't claim
  // the take or voice anything.
  if (*line == before) return job(ctx.state, take.row.id);
  plan.script = std::move(plan.script).with_estimates();

  const auto check = knowledge_check(ctx.state, take.row);
  // The length isn't held strictly here, so a learner can save one shortened line of a script that
  // is still too long; approval is where the length is refused.
  if (const auto problems = check_plan(take.files, take.row, brief, check, plan, false);
      !problems.empty()) {
    throw Refusal("The line can't be saved: " + words(problems));
  }
  const auto failed = keep_learner_plan(ctx, gate, brief, check, plan);
  // Comes before the throw because the take was claimed and given back even when voicing failed,
  // so listeners need its present state either way.
  announce(ctx, take.row.id);
  if (failed) throw Refusal("The line couldn't be voiced, so it is unchanged: " + *failed);
  return job(ctx.state, take.row.id);
}

VideoJob approve_script(Ctx& ctx, std::string_view id, bool opening_confirmed) {
  Gate gate{ctx, id};
  const auto& take = gate.take();
  // A copy, so that the steps after the move still go by the row as it was checked.
  const auto row = take.row;
  // A line edit claims the take while its line is voiced, and gives it back at its script.
  if (row.status == "running" && row.stage == "script" && !take.files.progress().revising) {
    throw Refusal("A line is being voiced. Approve the words once it is done.");
  }
  require_script_gate(row);
  if (row.tier != agents::VideoTier::Template && !opening_confirmed) {
    throw Refusal("Say the opening is right before approving the words.");
  }
  if (!take.files.marks().empty()) {
    throw Refusal(
        "Some lines are marked for a revision. Revise them, or clear the marks, before approving "
        "the words.");
  }
  const auto plan = plan_in(take.files);
  // The length below is measured from the voiced lines, so each line of the plan needs its
  // recording first.
  const auto manifest = voice::manifest(take.files.folder());
  if (!manifest || !voice::covers(*manifest, plan.script, take.files.folder())) {
    throw Refusal("Some lines aren't voiced yet. Resume the video to voice them.");
  }
  const auto brief = take.files.brief();
  const auto check = knowledge_check(ctx.state, row);
  const auto lesson = take.files.lesson(brief);

  const auto by_line = voice::seconds_by_line(*manifest);
  const script::Voiced seconds(by_line.begin(), by_line.end());
  // Checked ahead of the other problems, so an over-long script gets the sentence that says
  // whether a ranked cut would be enough.
  refuse_over_long(script::length(plan.script, row.tier, &seconds));
  const auto checked = script::check(
      plan,
      {.lesson = lesson, .check = check, .bans = brief.bans, .voiced = &seconds, .tier = row.tier},
      true);
  if (const auto* problems = std::get_if<std::vector<script::Problem>>(&checked)) {
    throw Refusal("The words can't be approved yet: " + words(*problems));
  }

  // Written before the row moves, so a take that shows "sketch" already has its approval. The
  // approved words are stored with it.
  take.files.write("approval.json", take::Approval{.approved_at = time::rfc3339(time::now()),
                                                   .opening_confirmed = opening_confirmed,
                                                   .words = frames::words_of(plan.script)});
  approve_in_row(gate);

  // Other tiers stop here, waiting at "sketch" with the detail that the move gave them.
  if (row.tier != agents::VideoTier::Template) {
    announce(ctx, row.id);
    return job(ctx.state, row.id);
  }
  if (ctx.state.locked()) {
    return wait_at_sketch(ctx, row.id,
                          "The words are approved. The desk is locked for study, so the frames are "
                          "sketched once the session is over: resume the video then.");
  }
  // A claim that fails doesn't undo the approval. The take stays at "sketch", and the reason is
  // put into the detail the learner reads, between the approval and the advice to resume.
  try {
    gate.claim("UPDATE lesson_video SET status='running',stop_detail=NULL");
  } catch (const std::exception& refused) {
    return wait_at_sketch(
        ctx, row.id,
        fmt::format("The words are approved. {} Resume this video to sketch its frames.",
                    refused.what()));
  }
  return gate.hand_on();
}

}  // namespace reva::video::flow
