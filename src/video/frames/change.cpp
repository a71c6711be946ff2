/*
 * Carries out one change of a frame as a small transaction on the take folder. change_frame sets
 * the old still aside, writes the new changes and lets changed write the page, take the still,
 * check the frames and store the board. If one of those steps throws, undo writes the old changes,
 * rebuilds the page from them and returns the old still. The stored board is read first and
 * written last, so a failure before that write leaves it as it was.
 */
#include "video/frames/change.hpp"

#include <algorithm>
#include <chrono>

#include <fmt/core.h>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "video/failed.hpp"
#include "video/frames/board_frames.hpp"
#include "video/frames/sketch.hpp"
#include "video/frames/sketch_check.hpp"
#include "video/take/files.hpp"

namespace reva::video::frames {

namespace {

/// Holds the frame's previous still beside it while the change runs.
struct Before {
  fs::path still;
  fs::path kept;
  /// The frame had a still when the change began.
  bool had = false;
};

Before hold(const fs::path& take, const std::string& id) {
  Before before{take / "sketch" / (id + ".png"), take / "sketch" / (".before-" + id + ".png")};
  std::error_code error;
  // A copy an interrupted change left behind is no still of this frame now.
  fs::remove(before.kept, error);
  // Recorded apart from the copy's success, because undo must tell a frame that had no still from
  // one whose copy failed.
  before.had = fs::exists(before.still, error);
  try {
    files::copy(before.still, before.kept);
  } catch (const OsError&) {
    // With no copy kept, an undo leaves the still as the change made it.
  }
  return before;
}

// A failed write or rebuild here doesn't stop the steps after it, so change_frame can still throw
// the failure that started the undo.
void undo(const SketchInputs& inputs, const Changes& before, const std::string& id,
          const Before& still) {
  const take::Files folder(inputs.take);
  try {
    folder.write("sketch/changes.json", before);
  } catch (const std::exception&) {
  }
  // The same inputs with only the changes swapped for the old ones, so rebuild_frame lays out the
  // plan as it was before.
  const SketchInputs back{inputs.take,     inputs.plan,  before,           inputs.lesson,
                          inputs.manifest, inputs.words, inputs.toolchain, inputs.kit};
  try {
    rebuild_frame(back, id);
  } catch (const std::exception& error) {
    log::error("frame {} could not be put back: {}", id, error.what());
  }
  std::error_code error;
  if (fs::is_regular_file(still.kept, error)) {
    // Renaming puts the old picture over the new one and uses up the copy in one step.
    fs::rename(still.kept, still.still, error);
  } else if (!still.had) {
    // A frame that had no still before the change has none after it.
    fs::remove(still.still, error);
  }
}

Board changed(const SketchInputs& inputs, const std::string& id,
              const script::CheckContext& check_context, const agents::job::StopReceiver& stop,
              const agents::job::Sink& sink, const assemble::Reporter& progress,
              const std::optional<Board>& previous, std::chrono::steady_clock::time_point began) {
  const auto laid = effective(inputs.plan, inputs.changes);
  const auto times = timing(laid, inputs.manifest);
  const auto& frames = laid.storyboard.frames;
  const auto found = std::ranges::find(frames, id, &script::Frame::id);
  if (found == frames.end()) throw Failed("That frame isn't in the storyboard.");
  const auto index = static_cast<std::size_t>(found - frames.begin());

  const auto templates = Templates::load(inputs.kit.dir);
  const auto project = inputs.take / "project";
  write_frame(project, templates, {laid, inputs.lesson, times}, index, plates(project));
  const auto position = index + 1;
  progress(fmt::format("Sketching frame {} again.", position), 0, 1);
  snapshot_frame(inputs.take, inputs.toolchain, times.at(index), stop, sink);
  progress(fmt::format("Sketched frame {} again. Checking the frames together.", position), 1, 1);
  auto report = check(inputs.take, inputs.toolchain, laid, times, stop, sink);

  // Errors the frame already had on the stored board are tolerated: with 2 before, 2 now pass and
  // 3 fail. Without a stored board the limit is 0. Both reports are counted over the frame's new
  // time span.
  const auto had = previous ? errors_in(previous->check.findings, times[index]) : 0;
  if (errors_in(report.findings, times[index]) > had) {
    throw Failed("The frame doesn't hold the change: " +
                 text::join(hyperframes::blocking_messages_in(report, times, index), " "));
  }
  // Only this frame was sketched again, so the other stills are carried over from the stored
  // board.
  auto stills = previous ? snapshots_of(*previous) : std::map<std::string, std::string>{};
  stills[id] = "sketch/" + id + ".png";
  auto board = board_of(inputs, check_context, laid, times, stills, std::move(report), began);
  take::Files(inputs.take).write("sketch/board.json", board);
  return board;
}

}  // namespace

Board change_frame(const SketchInputs& inputs, const Changes& before, const std::string& frame_id,
                   const script::CheckContext& check, const agents::job::StopReceiver& stop,
                   const agents::job::Sink& sink, const assemble::Reporter& progress) {
  const auto began = std::chrono::steady_clock::now();
  // The learner's changes move no frame, so the id names one of the plan's or none.
  if (std::ranges::find(inputs.plan.storyboard.frames, frame_id, &script::Frame::id) ==
      inputs.plan.storyboard.frames.end()) {
    throw Failed("That frame isn't in the storyboard.");
  }
  const auto previous = board(inputs.take);
  const auto still = hold(inputs.take, frame_id);
  try {
    // If this write fails, no page or still has been changed yet, so only the copy is cleared away
    // before throwing.
    take::Files(inputs.take).write("sketch/changes.json", inputs.changes);
  } catch (const std::exception& error) {
    std::error_code ignored;
    fs::remove(still.kept, ignored);
    throw Failed(error.what());
  }
  // The failure is held so that both handlers share one undo, and other standard exceptions reach
  // the caller as Failed too.
  std::optional<Failed> failure;
  try {
    auto board = changed(inputs, frame_id, check, stop, sink, progress, previous, began);
    std::error_code ignored;
    // The copy goes only after the new board is stored, since undo needs it until then. If the
    // removal fails, the next hold for this frame tries again.
    fs::remove(still.kept, ignored);
    return board;
  } catch (const Failed& failed) {
    failure = failed;
  } catch (const std::exception& error) {
    failure = Failed(error.what());
  }
  undo(inputs, before, frame_id, still);
  throw *failure;
}

}  // namespace reva::video::frames
