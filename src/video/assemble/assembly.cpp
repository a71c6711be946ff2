/*
 * Builds the draft in one straight run: the timing is worked out from the plan with its changes,
 * the narration is mixed into the project, the project is checked and captured as stills, and the
 * draft is rendered. Later steps use what earlier ones left in the take's folder, so the order
 * matters, and a `Failed` from any step ends the run before the record is written. That record,
 * assembly.json, is what `current` reads later to tell whether the draft still fits the words and
 * changes.
 */
#include "video/assemble/assembly.hpp"

#include <chrono>

#include <fmt/core.h>

#include "base/error.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "video/assemble/guards.hpp"
#include "video/failed.hpp"
#include "video/frames/root.hpp"
#include "video/frames/sketch_check.hpp"
#include "video/hyperframes/snapshot.hpp"

namespace reva::video::assemble {

namespace {

// Passes only a report with neither errors nor blocking texts: one blocking text fails it even at
// 0 errors, and 2 errors without such a text fail it as "2 errors". `found` is filled through the
// wrapped sink while the check runs, so it is read afterwards.
hyperframes::CheckReport checked(const frames::SketchInputs& inputs,
                                 const std::vector<frames::FrameTime>& times,
                                 const agents::job::StopReceiver& stop,
                                 const agents::job::Sink& sink) {
  FontRecord found;
  hyperframes::CheckReport report;
  try {
    report = hyperframes::check_with(inputs.toolchain, inputs.take / "project",
                                     frames::check_options(times), stop, watching(found, sink));
  } catch (const Failed& failed) {
    throw failed.settled();
  }
  if (auto fetch = fetched(found)) throw *fetch;
  const auto blocking = hyperframes::blocking_texts(report);
  if (report.errors == 0 && blocking.empty()) return report;
  const auto detail =
      blocking.empty() ? fmt::format("{} errors", report.errors) : text::join(blocking, "; ");
  throw Failed("HyperFrames' check found what would spoil the video: " + detail + ".");
}

// Asks for two stills per frame in a single capture, so frame i owns stills 2i and 2i + 1: the
// frame at index 1 has stills 2 and 3. A frame that starts at 4 s and lasts 3 s has its middle at
// 5.5 s.
std::vector<FrameShots> shot(const frames::SketchInputs& inputs,
                             const std::vector<frames::FrameTime>& times,
                             const agents::job::StopReceiver& stop, const agents::job::Sink& sink) {
  const auto shots_folder = inputs.take / "assemble" / ".shots";
  std::error_code error;
  fs::remove_all(shots_folder, error);
  const Scratch gone(shots_folder);
  std::vector<double> moments;
  for (const auto& time : times) {
    moments.push_back(frames::millis(time.start + time.duration * 0.5));
    moments.push_back(frames::settled(time));
  }
  FontRecord found;
  std::optional<hyperframes::Snapshots> snaps;
  std::optional<Failed> failure;
  try {
    snaps = hyperframes::snapshot(inputs.take / "project", moments, shots_folder, stop,
                                  watching(found, sink), inputs.toolchain);
  } catch (const Failed& failed) {
    // Held back rather than thrown here, because a noted font fetch is reported in its place. Past
    // the two throws below, `snaps` is sure to be set.
    failure = failed;
  }
  if (auto fetch = fetched(found)) throw *fetch;
  if (failure) throw failure->settled();
  // The loop below indexes the stills by position, so their count has to match first.
  if (snaps->stills.size() != moments.size()) throw Failed("HyperFrames captured no frame.");

  const auto checks = inputs.take / "assemble" / "checks";
  // Emptied first, so that stills of frames an earlier run had don't stay among the new ones.
  fs::remove_all(checks, error);
  fs::create_directories(checks, error);
  if (error) throw Failed(OsError(error).what());
  std::vector<FrameShots> out;
  for (std::size_t i = 0; i < times.size(); ++i) {
    const auto& id = times[i].id;
    const std::string mid = "assemble/checks/" + id + "-mid.png";
    const std::string end = "assemble/checks/" + id + "-end.png";
    for (const auto& [still, name] :
         {std::pair{snaps->stills[2 * i], mid}, std::pair{snaps->stills[2 * i + 1], end}}) {
      // Moved out of the shots folder, which `gone` deletes with all it holds when the function
      // ends.
      fs::rename(still, inputs.take / name, error);
      if (error) throw Failed(OsError(error).what());
    }
    out.push_back({id, moments[2 * i], mid, moments[2 * i + 1], end});
  }
  return out;
}

}  // namespace

void locked(const frames::SketchInputs& inputs) {
  if (frames::words_of(inputs.plan.script) != inputs.words) {
    throw Failed::lasting(
        "The script in the take's folder isn't the one whose words were approved. Start a new "
        "take.");
  }
}

// A record that is absent or can't be parsed counts as not current instead of failing the caller.
// The draft is only looked for, not compared with the record.
bool current(const fs::path& take, const std::string& words, const frames::Changes& changes) {
  const auto bytes = files::try_read(take / "assemble" / "assembly.json");
  if (!bytes) return false;
  try {
    const auto record = json::read<Assembly>(*bytes);
    std::error_code error;
    return record.words == words && record.changes == changes &&
           fs::is_regular_file(take / "out" / "draft.mp4", error);
  } catch (const std::exception&) {
    return false;
  }
}

Assembly assemble(const frames::SketchInputs& inputs, const agents::job::StopReceiver& stop,
                  const agents::job::Sink& sink, const Reporter& progress) {
  const auto began = std::chrono::steady_clock::now();
  locked(inputs);
  // This one timing places the voice, picks the moments of the stills and gives the recorded
  // length.
  const auto plan = frames::effective(inputs.plan, inputs.changes);
  const auto times = refused_as_failed([&] { return frames::timing(plan, inputs.manifest); });
  const double seconds = frames::composition_seconds(times);

  progress("Mixing the narration to its loudness.", 0, 4);
  const auto narration =
      mix(inputs.take, inputs.manifest, inputs.toolchain, times, seconds, stop, sink);
  refused_as_failed([&] {
    frames::write_index(inputs, true);
    return 0;
  });
  progress("Checking the video with its voice and captions.", 1, 4);
  const auto report = checked(inputs, times, stop, sink);
  progress("Checking every frame at its middle and its end.", 2, 4);
  auto shots = shot(inputs, times, stop, sink);
  progress("Rendering the draft.", 3, 4);
  auto draft =
      render({inputs.take, inputs.manifest, inputs.toolchain}, "draft", hyperframes::Quality::Draft,
             {progress, "Rendering the draft", 3, 4}, stop, sink);

  Assembly record{.words = inputs.words,
                  .changes = inputs.changes,
                  .seconds = seconds,
                  .narration = narration,
                  .check = report,
                  .shots = std::move(shots),
                  .draft = std::move(draft),
                  .built_at = time::rfc3339(time::now()),
                  .elapsed_ms = static_cast<std::uint64_t>(
                      std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - began)
                          .count())};
  try {
    files::write_whole(inputs.take / "assemble" / "assembly.json", json::pretty(record));
  } catch (const std::exception& error) {
    throw Failed(error.what());
  }
  progress("The draft is ready.", 4, 4);
  return record;
}

}  // namespace reva::video::assemble
