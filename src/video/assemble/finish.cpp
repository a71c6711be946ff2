/*
 * Turns a current draft into the finished video: it renders the project again at delivery quality,
 * takes the poster from that render, files copies of both on the shelf and writes out/final.json.
 * Nothing is rendered unless the script has the approved words and the draft matches the words and
 * changes. A failure in rendering, in the poster or in writing the record ends the run, while a
 * failed filing is only noted.
 */
#include "video/assemble/finish.hpp"

#include <chrono>

#include "base/error.hpp"
#include "base/time.hpp"
#include "video/assemble/assembly.hpp"
#include "video/assemble/guards.hpp"
#include "video/failed.hpp"
#include "video/frames/root.hpp"
#include "video/take/files.hpp"

namespace reva::video::assemble {

void poster(const fs::path& take, const tools::Toolchain& toolchain,
            const agents::job::StopReceiver& stop, const agents::job::Sink& sink) {
  const auto root = fs::absolute(take);
  const auto work = root / "assemble" / "render" / "poster.jpg";
  std::error_code error;
  // An old poster left here would pass the check after FFmpeg has run, even if this run wrote
  // nothing.
  fs::remove(work, error);
  fs::create_directories(work.parent_path(), error);
  if (error) throw Failed(OsError(error).what());
  // After a successful rename the file is no longer here, so the guard then only clears the
  // folder, if it is empty.
  const Partial half_written(work);
  ffmpeg(toolchain, root, "Writing the poster",
         {"-y", "-i", (root / "out" / "final.mp4").string(), "-frames:v", "1", "-q:v", "2",
          work.string()},
         stop, sink);
  if (!fs::is_regular_file(work, error)) throw Failed("FFmpeg wrote no poster.");
  fs::rename(work, root / "out" / "poster.jpg", error);
  if (error)
    throw Failed("The poster couldn't be put in place: " + std::string(OsError(error).what()));
}

Finished finish(const frames::SketchInputs& inputs, const Shelf& shelf, const FreshPath& fresh,
                const agents::job::StopReceiver& stop, const agents::job::Sink& sink,
                const Reporter& progress) {
  const auto began = std::chrono::steady_clock::now();
  locked(inputs);
  if (!current(inputs.take, inputs.words, inputs.changes)) {
    throw Failed(
        "The draft doesn't show the frames as they are now, so the final video can't be rendered "
        "from it. Assemble the video again.");
  }
  const auto laid = frames::effective(inputs.plan, inputs.changes);
  const auto times = refused_as_failed([&] { return frames::timing(laid, inputs.manifest); });
  const double seconds = frames::composition_seconds(times);

  progress("Rendering the final video.", 0, 3);
  std::error_code error;
  // The narration that the assembly mixed is used again; it is mixed anew, from the same clips and
  // timing, only when it is gone from the project.
  if (!fs::is_regular_file(inputs.take / "project" / "audio" / "narration.wav", error)) {
    mix(inputs.take, inputs.manifest, inputs.toolchain, times, seconds, stop, sink);
  }
  refused_as_failed([&] {
    frames::write_index(inputs, true);
    return 0;
  });
  auto video = render({inputs.take, inputs.manifest, inputs.toolchain}, "final",
                      hyperframes::Quality::Delivery, {progress, "Rendering the final video", 0, 3},
                      stop, sink);
  progress("Writing the poster.", 1, 3);
  poster(inputs.take, inputs.toolchain, stop, sink);
  progress("Filing the video with the lesson's downloads.", 2, 3);

  Finished record{.words = inputs.words,
                  .changes = inputs.changes,
                  .seconds = seconds,
                  .video = std::move(video)};
  try {
    // The video and poster are already complete in the take, so a full disk or a taken name on the
    // shelf costs only the copies. The record then has `export_error` and no `exported`.
    record.exported = export_video(inputs.take, shelf, fresh);
  } catch (const std::exception& failure) {
    record.export_error = failure.what();
  }
  // Set after the filing, so that the time taken includes it.
  record.finished_at = time::rfc3339(time::now());
  record.elapsed_ms =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - began)
                                     .count());
  refused_as_failed([&] {
    take::Files(inputs.take).write("out/final.json", record);
    return 0;
  });
  progress("The video is finished.", 3, 3);
  return record;
}

}  // namespace reva::video::assemble
