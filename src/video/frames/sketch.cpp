/*
 * Turns a plan into a judged board in one run: it lays the changes over the plan, times the
 * frames, builds the project, takes a still of each frame, checks them together and writes
 * `sketch/board.json`. The steps share the take's folder, where `project/` is what gets drawn and
 * `sketch/` receives the results. The order is fixed, since the stills and the check both read the
 * project that `build_project` leaves. Failures of any step leave as exceptions, so a board is
 * written only at the end of a full run.
 */
#include "video/frames/sketch.hpp"

#include <chrono>

#include <fmt/core.h>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/time.hpp"
#include "video/assemble/guards.hpp"
#include "video/failed.hpp"
#include "video/frames/board_frames.hpp"
#include "video/frames/diagrams.hpp"
#include "video/frames/pages.hpp"
#include "video/frames/sketch_check.hpp"
#include "video/hyperframes/snapshot.hpp"
#include "video/take/files.hpp"

namespace reva::video::frames {

namespace {

void make_folder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw Failed(OsError(error).what());
}

/// What an interrupted frame change or snapshot left in `sketch/`.
void sweep_scratch(const fs::path& sketch) {
  std::error_code error;
  fs::directory_iterator entries(sketch, error);
  if (error) return;
  // Paths are collected first and removed after the walk, since it is unspecified whether an
  // iterator still yields entries that were removed while it runs.
  std::vector<fs::path> gone;
  for (const auto& entry : entries) {
    const auto name = entry.path().filename().string();
    std::error_code kind;
    // The kind must fit the name: a folder called `.before-x` or a plain file called `.shot-x`
    // stays.
    if ((name.starts_with(".before-") && entry.is_regular_file(kind)) ||
        (name.starts_with(".shot-") && entry.is_directory(kind))) {
      gone.push_back(entry.path());
    }
  }
  for (const auto& path : gone) fs::remove_all(path, error);
}

// Taken from the steady clock, so a change of the system time during a sketch can't make it
// negative.
std::uint64_t millis_since(std::chrono::steady_clock::time_point began) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - began)
                                        .count());
}

}  // namespace

// The order matters: the old project goes first, the folders must exist before fonts and diagrams
// are put in them, and `plates` reads back what `draw_diagrams` left before any frame page is
// written with it.
void build_project(const SketchInputs& inputs, const Templates& templates, const script::Plan& laid,
                   const std::vector<FrameTime>& times, const agents::job::StopReceiver& stop,
                   const agents::job::Sink& sink) {
  const auto project = inputs.take / "project";
  std::error_code ignored;
  fs::remove_all(project, ignored);
  for (const auto* folder : {"frames", "fonts", "diagrams"}) make_folder(project / folder);
  for (const auto& font : font_files()) {
    try {
      files::copy(inputs.kit.fonts / font, project / "fonts" / font);
    } catch (const OsError& failure) {
      throw Failed("The font " + font + " couldn't be copied: " + failure.what());
    }
  }
  draw_diagrams(project, stop, sink, inputs, laid);
  const auto drawn = plates(project);
  const FrameContext context{laid, inputs.lesson, times};
  // A failed write becomes a `Refusal` first, so that it takes the same way out through the
  // wrapper as a refusal from `index_html`. The 0 is only a value to return and goes unused.
  refused_as_failed([&] {
    const auto page = index_html(templates, context, "");
    try {
      files::write_whole(project / "index.html", page);
    } catch (const std::exception& error) {
      throw Refusal(std::string(error.what()));
    }
    return 0;
  });
  for (std::size_t i = 0; i < laid.storyboard.frames.size(); ++i) {
    write_frame(project, templates, context, i, drawn);
  }
}

void snapshot_frame(const fs::path& take, const tools::Toolchain& toolchain, const FrameTime& time,
                    const agents::job::StopReceiver& stop, const agents::job::Sink& sink) {
  // Made absolute so that the paths hold whatever working folder a tool runs in.
  const auto root = fs::absolute(take);
  const auto scratch = root / "sketch" / (".shot-" + time.id);
  std::error_code error;
  // Clears what an earlier run left under this id, so that no stale file mixes with the new still.
  fs::remove_all(scratch, error);
  const assemble::Scratch gone(scratch);
  assemble::FontRecord found;
  std::optional<hyperframes::Snapshots> shots;
  std::optional<Failed> failure;
  try {
    shots = hyperframes::snapshot(root / "project", {settled(time)}, scratch, stop,
                                  assemble::watching(found, sink), toolchain);
  } catch (const Failed& failed) {
    // Held back instead of thrown, because a font fetch recorded in the output takes precedence:
    // when both happened, the caller gets the fetch.
    failure = failed.settled();
  }
  if (auto fetch = assemble::fetched(found)) throw *fetch;
  if (failure) throw *failure;
  if (shots->stills.empty()) throw Failed("HyperFrames captured no frame.");
  // The scratch folder lies inside `sketch/`, so the still moves within that tree and replaces an
  // earlier one of the same name.
  fs::rename(shots->stills.front(), root / "sketch" / (time.id + ".png"), error);
  if (error) throw Failed(OsError(error).what());
}

hyperframes::CheckReport check(const fs::path& take, const tools::Toolchain& toolchain,
                               const script::Plan& laid, const std::vector<FrameTime>& times,
                               const agents::job::StopReceiver& stop,
                               const agents::job::Sink& sink) {
  const auto project = take / "project";
  assemble::FontRecord found;
  std::optional<hyperframes::CheckReport> report;
  std::optional<Failed> failure;
  // The failure is held back as in `snapshot_frame`, so that a recorded font fetch is thrown
  // before it, and even when the check itself succeeded.
  try {
    report = hyperframes::check_with(toolchain, project, check_options(times), stop,
                                     assemble::watching(found, sink));
  } catch (const Failed& failed) {
    failure = failed.settled();
  }
  if (auto fetch = assemble::fetched(found)) throw *fetch;
  if (failure) throw *failure;
  // `report` holds a value here: either the call set it or one of the throws above was taken.
  return with_unreadable(std::move(*report), unreadable(project, laid, times));
}

Board sketch(const SketchInputs& inputs, const script::CheckContext& check_context,
             const agents::job::StopReceiver& stop, const agents::job::Sink& sink,
             const assemble::Reporter& progress) {
  const auto began = std::chrono::steady_clock::now();
  const auto laid = effective(inputs.plan, inputs.changes);
  const auto times = refused_as_failed([&] { return timing(laid, inputs.manifest); });
  const auto templates = refused_as_failed([&] { return Templates::load(inputs.kit.dir); });
  // `timing` gives one entry per storyboard frame, so `n` is also the size of `times` and the last
  // still reports n of n.
  const auto n = static_cast<std::uint64_t>(laid.storyboard.frames.size());
  progress("Building the frames from Vellacord's templates.", 0, n);
  build_project(inputs, templates, laid, times, stop, sink);

  const auto folder = inputs.take / "sketch";
  make_folder(folder);
  // Must run before the first still, or it would sweep folders this sketch is using.
  sweep_scratch(folder);
  std::map<std::string, std::string> stills;
  for (std::size_t i = 0; i < times.size(); ++i) {
    snapshot_frame(inputs.take, inputs.toolchain, times[i], stop, sink);
    // Relative to the take, so the entry doesn't depend on where the take's folder lies.
    stills[times[i].id] = "sketch/" + times[i].id + ".png";
    progress(fmt::format("Sketched frame {} of {}.", i + 1, n), i + 1, n);
  }
  progress("Checking the frames together.", n, n);
  auto report = check(inputs.take, inputs.toolchain, laid, times, stop, sink);

  auto board = board_of(inputs, check_context, laid, times, stills, std::move(report), began);
  refused_as_failed([&] {
    take::Files(inputs.take).write("sketch/board.json", board);
    return 0;
  });
  return board;
}

Board board_of(const SketchInputs& inputs, const script::CheckContext& check_context,
               const script::Plan& laid, const std::vector<FrameTime>& times,
               const std::map<std::string, std::string>& stills, hyperframes::CheckReport report,
               std::chrono::steady_clock::time_point began) {
  // Braced initialisers are evaluated in order, so the elapsed time is read last: it counts the
  // making of the board's frames, but not the writing of `board.json`.
  return {.frames = board_frames(inputs, laid, times, stills, check_context),
          .seconds = composition_seconds(times),
          .check = std::move(report),
          .words = inputs.words,
          .changes = inputs.changes,
          .built_at = time::rfc3339(time::now()),
          .elapsed_ms = millis_since(began)};
}

// A repeated id would keep the snapshot of its last frame.
std::map<std::string, std::string> snapshots_of(const Board& board) {
  std::map<std::string, std::string> out;
  for (const auto& frame : board.frames) out[frame.id] = frame.snapshot;
  return out;
}

}  // namespace reva::video::frames
