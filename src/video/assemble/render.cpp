/*
 * Turns a take's project into a video file that reaches out/ only once its length has been
 * checked. render runs HyperFrames through render_with into a working file under assemble/render,
 * and the run's events pass through a relay that reports progress and records font fetches.
 * measure then reads the duration with ffprobe, and a video that drifts too far from the voice is
 * refused. The rename into out/ comes last, so a failure at an earlier step leaves a video already
 * there untouched.
 */
#include "video/assemble/render.hpp"

#include <cmath>
#include <mutex>
#include <thread>

#include <fmt/core.h>

#include "base/error.hpp"
#include "base/text.hpp"
#include "video/assemble/guards.hpp"
#include "video/failed.hpp"
#include "video/tools/runner.hpp"

namespace reva::video::assemble {

namespace {

// The comparison is strictly greater, so a gap of exactly 0.5 s passes. render's message spells
// out 0.5 in its text, so changing this value means changing that too.
constexpr double tolerance_seconds = 0.5;

// Plain, case-sensitive substring tests on one log line; one match is enough. A line worded
// differently goes unrecorded.
bool shows_font_fetch(std::string_view line) {
  return line.contains("Injected deterministic @font-face") || line.contains("Unresolved fonts") ||
         line.contains("fonts.googleapis.com") || line.contains("fonts.gstatic.com");
}

struct Rendered {
  std::uint64_t bytes = 0;
  // Empty when the file was written but its length couldn't be read; render treats that as a
  // failure.
  std::optional<double> seconds;
  std::optional<std::string> summary;
  std::uint64_t elapsed_ms = 0;
};

Rendered render_with(const tools::Toolchain& toolchain, const fs::path& project,
                     const fs::path& output, hyperframes::Quality quality,
                     std::vector<std::string> extra, hyperframes::Limits limits,
                     const agents::job::StopReceiver& stop, const agents::job::Sink& sink) {
  if (!toolchain.ffmpeg) {
    throw Failed(
        "Rendering needs FFmpeg, and it isn't on this machine. Settings, on the Voices tab, says "
        "how to install it.");
  }
  if (!output.is_absolute()) throw Failed("A render's file must be a full path.");
  std::error_code error;
  fs::create_directories(output.parent_path(), error);
  if (error)
    throw Failed(fmt::format("Could not create {}: {}", output.parent_path().string(),
                             OsError(error).what()));
  // An old file goes first, so that the size check after the run can't take a previous render for
  // this one.
  if (fs::exists(output, error) && !fs::remove(output, error) && error) {
    throw Failed(fmt::format("Could not replace {}: {}", output.string(), OsError(error).what()));
  }
  std::vector<std::string> arguments{".", "--quality", enums::name(quality), "--output",
                                     output.string()};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  const auto ran = hyperframes::start(
      hyperframes::spec(toolchain, "render", project, std::move(arguments), limits), stop, sink);
  if (!ran.succeeded())
    throw Failed(ran.brief_failure("HyperFrames render"), ran.stopped, ran.code);
  const auto bytes = fs::file_size(output, error);
  // A run can succeed and still leave nothing behind. The error is tested first because file_size
  // returns the largest possible value, not zero, when it fails.
  if (error || bytes == 0) {
    throw Failed(fmt::format("HyperFrames finished but wrote no video at {}.\n{}", output.string(),
                             text::join(ran.lines, "\n")));
  }
  return {.bytes = bytes,
          .seconds = measure(toolchain, output, stop, sink),
          .summary = ran.last_line("rendered in"),
          .elapsed_ms = hyperframes::elapsed_ms(ran)};
}

}  // namespace

// Integer division: 8 threads give 2 workers, 12 give 4, and 32 are held at 4. The early return
// also covers 0, which hardware_concurrency gives when it can't tell.
std::uint32_t workers(unsigned threads) {
  if (threads <= 2) return 1;
  return std::min(threads / 3, 4u);
}

std::optional<double> measure(const tools::Toolchain& toolchain, const fs::path& file,
                              const agents::job::StopReceiver& stop,
                              const agents::job::Sink& sink) {
  if (!toolchain.ffprobe) return std::nullopt;
  const auto spec = tools::ffprobe_run(toolchain,
                                       {"-v", "error", "-show_entries", "format=duration", "-of",
                                        "default=noprint_wrappers=1:nokey=1", file.string()},
                                       file.parent_path());
  auto result = run::run(spec, stop, sink);
  const auto* ran = std::get_if<run::ToolRun>(&result);
  if (!ran) return std::nullopt;
  // A stop is the learner's or the desk's, not a video that can't be measured.
  if (const auto kept = Failed::settling(ran->stopped)) throw Failed(ran->failure("ffprobe"), kept);
  if (!ran->succeeded()) return std::nullopt;
  // Takes the first line that parses as a number, after dropping a Windows line ending. Text that
  // isn't a number is passed over; a number that is negative or not finite ends the search with
  // nothing.
  for (auto line : text::split(ran->stdout_text, "\n")) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (const auto seconds = text::parse<double>(text::trim(line))) {
      if (std::isfinite(*seconds) && *seconds >= 0) return seconds;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// The returned sink keeps a reference to found, so the record has to outlive it.
agents::job::Sink watching(FontRecord& found, agents::job::Sink sink) {
  return [&found, sink = std::move(sink)](const agents::job::JobEvent& event) {
    if (const auto* note = std::get_if<agents::job::Note>(&event);
        note && shows_font_fetch(note->text)) {
      found.note(note->text);
    }
    sink(event);
  };
}

VideoFile render(const RenderInputs& inputs, const std::string& name, hyperframes::Quality quality,
                 const ProgressStep& step, const agents::job::StopReceiver& stop,
                 const agents::job::Sink& sink) {
  // ffprobe is required up front because an unmeasured video is refused anyway, and that would
  // come out only after the whole render.
  if (!inputs.toolchain.ffmpeg || !inputs.toolchain.ffprobe)
    throw Failed(std::string(needs_ffmpeg));
  const Partial partial(inputs.take / "assemble" / "render" / (name + ".mp4"));
  const auto count = workers(std::thread::hardware_concurrency());
  FontRecord found;
  const auto watched = watching(found, sink);
  std::mutex shown_mutex;
  std::optional<std::uint64_t> shown;
  const auto relay = [&](const agents::job::JobEvent& event) {
    if (const auto* note = std::get_if<agents::job::Note>(&event)) {
      if (const auto frames = captured(note->text)) {
        // Whole percents: 45 of 300 frames gives 15, and frames 46 and 47 give 15 again, so they
        // aren't reported.
        const auto percent = frames->first * 100 / frames->second;
        bool fresh = false;
        {
          // Comparing and storing under one lock keeps two threads from both finding the same
          // percent fresh. The reporter is called after the lock is released, so a slow one
          // doesn't hold up the comparison.
          const std::lock_guard lock(shown_mutex);
          fresh = shown != percent;
          shown = percent;
        }
        if (fresh && step.reporter) {
          step.reporter(
              fmt::format("{}: frame {} of {}.", step.label, frames->first, frames->second),
              step.done, step.total);
        }
      }
    }
    watched(event);
  };
  const auto project = inputs.take / "project";
  const auto length = hyperframes::composition_length(project);
  // A 60 s composition gets 60 * 5 + 600 = 900 s; one whose length can't be read gets a flat 3600
  // s.
  const hyperframes::Limits limits{length ? *length * 5 + run::Seconds{600} : run::Seconds{3600},
                                   run::Seconds{300}};
  std::optional<Rendered> rendered;
  std::optional<Failed> failure;
  // The failure is held instead of passed straight on, so that a recorded font fetch is thrown
  // ahead of it. A fetch also fails a render that otherwise succeeded.
  try {
    rendered = render_with(inputs.toolchain, project, partial.file(), quality,
                           {"--workers", std::to_string(count)}, limits, stop, relay);
  } catch (const Failed& failed) {
    failure = failed;
  }
  if (auto fetch = fetched(found)) throw *fetch;
  if (failure) throw failure->settled();
  // rendered is set by now: the try block either filled it or left a failure, which has already
  // been thrown.
  if (!rendered->seconds)
    throw Failed(
        fmt::format("ffprobe couldn't measure the {} video, so its length is unknown.", name));
  const double voice = inputs.manifest.total_seconds;
  if (std::fabs(*rendered->seconds - voice) > tolerance_seconds) {
    throw Failed(fmt::format(
        "The {} video runs {:.2f} s, but its voice runs {:.2f} s, more than 0.5 s apart.", name,
        *rendered->seconds, voice));
  }
  std::error_code error;
  fs::create_directories(inputs.take / "out", error);
  if (error) throw Failed(OsError(error).what());
  // Both paths lie in the take's folder, and the rename replaces an earlier video of the same
  // name.
  fs::rename(partial.file(), inputs.take / "out" / (name + ".mp4"), error);
  if (error)
    throw Failed(
        fmt::format("The {} video couldn't be put in place: {}", name, OsError(error).what()));
  return {.file = "out/" + name + ".mp4",
          .quality = quality,
          .bytes = rendered->bytes,
          .seconds = *rendered->seconds,
          .summary = rendered->summary,
          .workers = count,
          .elapsed_ms = rendered->elapsed_ms};
}

}  // namespace reva::video::assemble
