/*
 * Changes one frame of a waiting take and leaves the take either moved on or back at its gate. The
 * take is claimed first, then the tools are found and the frame is changed; a failure of the
 * change travels as text rather than as an exception, so that the draft and the row are put back
 * before the learner is told. From the sketch board the take returns there either way, while from
 * the preview an accepted change approves the sketch again and goes on to assembly.
 */
#include "video/flow/frame_change.hpp"

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/time.hpp"
#include "video/failed.hpp"
#include "video/flow/script_gate.hpp"
#include "video/flow/staging.hpp"
#include "video/frames/board_frames.hpp"
#include "video/frames/change.hpp"
#include "video/frames/root.hpp"

namespace reva::video::flow {

namespace {

/// What the change is carried out with.
struct FrameChange {
  // Everything here is borrowed from the gate or the caller. The row is as it was read before the
  // claim, so its stage still names the gate the take waited at.
  const Row& row;
  const take::Files& files;
  const std::string& frame_id;
  const script::Plan& plan;
  const Making& making;
  // What the draft's root returns to when this change fails.
  const frames::Changes& before;
  // The changes with the new one among them, which the sketch approval records.
  const frames::Changes& after;
};

/// Why a change that held couldn't send the take on to its assembly.
struct NotOnward {
  std::string message;
};

std::optional<std::string> carried_out(Ctx& ctx, const FrameChange& change,
                                       const frames::SketchInputs& inputs, bool at_preview,
                                       std::uint64_t agent_ms) {
  const auto& [row, files, id, plan, made, before, after] = change;
  if (at_preview) {
    try {
      frames::write_index(inputs, false);
    } catch (const std::exception& error) {
      return error.what();
    }
  }
  auto placed = place_for(ctx.state, row, "video.sketch");
  if (auto* refused = std::get_if<std::string>(&placed)) return std::move(*refused);
  auto& place = *std::get<std::unique_ptr<Place>>(placed);
  const script::CheckContext check{made.lesson, made.check, made.brief.bans, nullptr, row.tier};
  const auto steps = step_sink(ctx.emit, row, row.stage, agent_ms);
  try {
    frames::change_frame(inputs, before, id, check, place.stop(), place.sink(),
                         [&](const std::string& message, std::uint64_t done, std::uint64_t total) {
                           steps({message, done, total});
                         });
  } catch (const std::exception& error) {
    return error.what();
  }
  return std::nullopt;
}

/// Approves the changed sketch again and sends the take to be assembled; false when the take
/// changed meanwhile. Throws what failed.
bool onward(Ctx& ctx, const FrameChange& change) {
  // The approval is on disk before the row moves, so the row reaches assemble only with an
  // approval of the new changes.
  change.files.write("sketch/approval.json",
                     frames::SketchApproval{time::rfc3339(time::now()), change.after});
  return ctx.state.db.lock()->run(
             "UPDATE lesson_video SET stage='assemble',stop_detail=NULL,updated_at="
             "strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1 AND status='running'",
             change.row.id) == 1;
}

}  // namespace

VideoJob change_frame(Ctx& ctx, Gate& gate, const std::string& frame_id, const script::Plan& plan,
                      const Making& making, const frames::Changes& before,
                      const frames::Changes& after) {
  const FrameChange change{gate.row(), gate.files(), frame_id, plan, making, before, after};
  auto& desk = ctx.state;
  const auto& row = change.row;
  const auto& files = change.files;
  const auto approval = approval_in(files);
  const bool at_preview = row.stage == "preview";

  // The tools are looked for once the take is claimed, as no install changes them under a take.
  gate.claim("UPDATE lesson_video SET status='running'");
  auto toolchain = ctx.studio.toolchain();
  // A throw from here leaves the claim set, and the caller's gate sends the take back when it
  // ends.
  if (auto* missing = std::get_if<std::string>(&toolchain)) throw Refusal(*missing);
  auto kit = ctx.studio.kit();
  if (auto* missing = std::get_if<std::string>(&kit)) throw Refusal(*missing);
  announce(ctx, row.id);
  const auto agent_ms = [&]() -> std::uint64_t {
    try {
      return files.progress().agent_ms;
    } catch (const std::exception&) {
      // The time only feeds the meter of the step events, so an unreadable progress file costs no
      // more than a zero there.
      return 0;
    }
  }();
  const frames::SketchInputs inputs{files.folder(),
                                    change.plan,
                                    change.after,
                                    change.making.lesson,
                                    change.making.manifest,
                                    approval.words,
                                    std::get<tools::Toolchain>(toolchain),
                                    std::get<frames::Kit>(kit)};
  auto failure = carried_out(ctx, change, inputs, at_preview, agent_ms);

  std::optional<NotOnward> held_up;
  if (at_preview && !failure) {
    try {
      if (onward(ctx, change)) return gate.hand_on();
      held_up = NotOnward{"This take changed meanwhile. Look at it again."};
    } catch (const std::exception& error) {
      held_up = NotOnward{error.what()};
    }
  }
  // After a failure the frames are still those of before; after a change that held but couldn't go
  // on they are those of after, so the choice below follows failure alone.
  if (at_preview && (failure || held_up)) {
    // The draft's root goes back to the frames it was assembled with.
    const frames::SketchInputs assembled{
        inputs.take,      inputs.plan,     failure ? change.before : change.after,
        inputs.lesson,    inputs.manifest, inputs.words,
        inputs.toolchain, inputs.kit};
    try {
      frames::write_index(assembled, true);
    } catch (const std::exception& error) {
      log::error("video take {} could not be put back as it was assembled: {}", row.id,
                 error.what());
    }
  }

  std::optional<std::string> detail;
  // At the preview the detail stays null and clears the old one; at the sketch board it is worked
  // out again from the board as it is after the change.
  if (!at_preview) {
    if (const auto board = frames::board(files.folder())) detail = board_detail(*board);
  }
  try {
    // A failure here is only logged, so the learner still gets the reason the change itself ended
    // with.
    gate.give_back(detail);
  } catch (const std::exception& error) {
    log::error("video take {} could not return to its {}: {}", row.id,
               at_preview ? "preview" : "sketch board", error.what());
  }
  announce(ctx, row.id);
  if (failure) throw Refusal("The frame is unchanged. " + *failure);
  if (held_up) {
    throw Refusal("The frame is changed, but the video couldn't go on to its assembly: " +
                  held_up->message + " Resume the video to assemble it again.");
  }
  return job(desk, row.id);
}

}  // namespace reva::video::flow
