/*
 * Joins the voice clips into one WAV and brings it to its loudness for the video. `mix` looks up
 * where each line is spoken, `narration_bed` lays the clips over silence at those times, and
 * FFmpeg then measures the bed, applies a gain and measures the result. The measurements come back
 * as text that `loudnorm_report` reads. Work goes on in a scratch folder, and only the corrected
 * file is moved into the project.
 */
#include "video/assemble/narration.hpp"

#include <cmath>
#include <limits>
#include <unordered_map>

#include <fmt/core.h>

#include "base/error.hpp"
#include "base/text.hpp"
#include "video/assemble/guards.hpp"
#include "video/failed.hpp"
#include "video/tools/runner.hpp"
#include "video/voice/wav.hpp"

namespace reva::video::assemble {

namespace {

constexpr double target_lufs = -16;

// Rounds to the nearest whole sample frame, with NaN and negatives as 0. Infinity has to be kept
// out by the caller, since converting it to an integer is undefined.
std::uint64_t frames_of(double value) {
  const double rounded = std::round(value);
  return std::isnan(rounded) || rounded < 0 ? 0 : static_cast<std::uint64_t>(rounded);
}

// loudnorm prints its figures as JSON strings, so a bare number is refused. Infinities are kept as
// values because silence measures "-inf", which `mix` has to tell apart from a report it can't
// read.
std::optional<double> number(const Json& report, const char* key) {
  const auto found = report.find(key);
  if (found == report.end() || !found->is_string()) return std::nullopt;
  const auto text = text::ascii_lower(text::trim(found->get<std::string>()));
  if (text == "inf" || text == "+inf" || text == "infinity" || text == "+infinity")
    return std::numeric_limits<double>::infinity();
  if (text == "-inf" || text == "-infinity") return -std::numeric_limits<double>::infinity();
  if (text == "nan" || text == "-nan" || text == "+nan")
    return std::numeric_limits<double>::quiet_NaN();
  return text::parse<double>(text);
}

LoudnormReport measured(const tools::Toolchain& toolchain, const fs::path& take, std::string label,
                        const fs::path& input, std::string filter,
                        const agents::job::StopReceiver& stop, const agents::job::Sink& sink) {
  // The null output discards the sound; only the lines that FFmpeg prints are wanted.
  const auto ran =
      ffmpeg(toolchain, take, std::move(label),
             {"-i", input.string(), "-af", std::move(filter), "-f", "null", "-"}, stop, sink);
  const auto report = loudnorm_report(ran.lines);
  if (!report) throw Failed("FFmpeg measured the narration but said nothing of its loudness.");
  return *report;
}

}  // namespace

// The first clip sets the format that the others must share, as samples are copied without
// conversion. At 24000 Hz and 2 bytes a frame, 10 seconds make a bed of 480000 bytes, and a clip
// that starts at 1.5 s goes in at byte 72000. Where clips overlap, the later one in the list
// replaces the earlier one's sound; they aren't added together.
std::string narration_bed(const std::vector<Placement>& placements, double seconds) {
  if (placements.empty()) throw Refusal("the narration has no clips");
  const auto first = voice::Wav::parse(placements.front().bytes);
  if (!(seconds > 0) || !std::isfinite(seconds)) throw Refusal("the narration has no length");
  const auto frames = frames_of(seconds * first.rate);
  // Silence is the byte 0x80 in 8-bit PCM, which is unsigned, and zero in the other formats.
  std::string bed(frames * first.block_align, first.format == 1 && first.bits == 8 ? '\x80' : '\0');
  for (std::size_t i = 0; i < placements.size(); ++i) {
    const auto n = i + 1;
    voice::Wav clip;
    try {
      clip = voice::Wav::parse(placements[i].bytes);
    } catch (const voice::WavError& error) {
      throw Refusal("clip {}: {}", n, std::string(error.what()));
    }
    if (clip.format != first.format || clip.channels != first.channels || clip.bits != first.bits ||
        clip.block_align != first.block_align || clip.rate != first.rate) {
      throw Refusal("clip {} isn't in the narration's format, so it can't join it", n);
    }
    const double start = placements[i].start;
    if (!std::isfinite(start) || start < 0)
      throw Refusal("clip {} has no place in the narration", n);
    // Rounded to a frame before it is multiplied: an offset inside a frame would shift the bytes
    // of every sample in the clip.
    const auto at = frames_of(start * first.rate) * first.block_align;
    if (at >= bed.size()) throw Refusal("clip {} starts after the narration ends", n);
    // A broken last frame is dropped, and a clip that runs past the end of the bed is cut there,
    // so the bed never grows.
    const auto whole = clip.data.size() - clip.data.size() % clip.block_align;
    const auto length = std::min<std::size_t>(whole, bed.size() - at);
    bed.replace(at, length, clip.data.substr(0, length));
  }
  // The size that goes in the RIFF header: 4 bytes for "WAVE", 8 for each of the two chunk
  // headers, then both chunks padded to even lengths. A 16-byte format and 480000 bytes of sound
  // make 480036. The header's field has 32 bits, hence the limit.
  const std::uint64_t riff =
      20 + first.fmt.size() + first.fmt.size() % 2 + bed.size() + bed.size() % 2;
  if (riff > 0xFFFFFFFFull) throw Refusal("the narration is too long for one WAV");
  return voice::wav_file(first.fmt, bed);
}

std::optional<LoudnormReport> loudnorm_report(const std::vector<std::string>& lines) {
  const auto text = text::join(lines, "\n");
  // FFmpeg prints other lines before the report, so the last opening brace is taken. The report is
  // a flat object, so the next closing brace ends it.
  const auto open = text.rfind('{');
  if (open == std::string::npos) return std::nullopt;
  const auto close = text.find('}', open);
  if (close == std::string::npos) return std::nullopt;
  const auto value = Json::parse(text.substr(open, close - open + 1), nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  LoudnormReport report;
  const std::pair<const char*, double*> fields[]{{"input_i", &report.input_i},
                                                 {"input_tp", &report.input_tp},
                                                 {"input_lra", &report.input_lra},
                                                 {"input_thresh", &report.input_thresh},
                                                 {"target_offset", &report.target_offset},
                                                 {"output_i", &report.output_i},
                                                 {"output_tp", &report.output_tp}};
  for (const auto& [key, field] : fields) {
    const auto read = number(value, key);
    // One missing figure drops the whole report, so a caller never sees a half-filled one. Only
    // the normalization type may be absent.
    if (!read) return std::nullopt;
    *field = *read;
  }
  if (const auto type = value.find("normalization_type");
      type != value.end() && type->is_string()) {
    report.normalization_type = type->get<std::string>();
  }
  return report;
}

// Brings the sound to mono, copies it to both stereo channels and resamples it before the gain and
// the limiter. The limiter takes a linear ceiling, so -2 dB becomes 10^(-2/20), or 0.7943. Its
// automatic levelling is off, as that would change the loudness the gain has just set.
std::string gained(double gain) {
  return fmt::format(
      "aformat=channel_layouts=mono,pan=stereo|c0=c0|c1=c0,aresample=48000,volume={:.2f}dB,"
      "alimiter=limit={:.4f}:level=false:latency=true:attack=5:release=50",
      gain, std::pow(10.0, -2.0 / 20.0));
}

run::ToolRun ffmpeg(const tools::Toolchain& toolchain, const fs::path& take, std::string label,
                    std::vector<std::string> arguments, const agents::job::StopReceiver& stop,
                    const agents::job::Sink& sink) {
  if (!toolchain.ffmpeg) throw Failed(std::string(needs_ffmpeg));
  const auto spec = tools::ffmpeg_run(toolchain, label, std::move(arguments), take);
  auto result = run::run(spec, stop, sink);
  if (auto* refusal = std::get_if<std::string>(&result)) throw Failed(*refusal);
  auto ran = std::get<run::ToolRun>(std::move(result));
  // Whether the run was stopped is passed on, so that a stop isn't taken for a fault of FFmpeg's.
  if (!ran.succeeded()) throw Failed(ran.failure(label), Failed::settling(ran.stopped));
  return ran;
}

Loudness mix(const fs::path& take, const voice::Manifest& manifest,
             const tools::Toolchain& toolchain, const std::vector<frames::FrameTime>& times,
             double seconds, const agents::job::StopReceiver& stop, const agents::job::Sink& sink) {
  std::unordered_map<std::string, double> cues;
  for (const auto& frame : times) {
    for (const auto& line : frame.lines) cues[line.id] = line.cue;
  }
  std::vector<Placement> placements;
  for (const auto& clip : manifest.clips) {
    // Tested before the read, because the path comes from the manifest.
    if (!voice::clip_file(clip.file))
      throw Failed(fmt::format("Line {}'s clip isn't one Vellacord wrote, so it isn't played.",
                               clip.line_id));
    const auto cue = cues.find(clip.line_id);
    if (cue == cues.end())
      throw Failed(fmt::format("Line {} is on no frame, so its voice has no place in the video.",
                               clip.line_id));
    std::string bytes;
    try {
      bytes = files::read(take / clip.file);
    } catch (const std::exception& error) {
      throw Failed(fmt::format("Line {}'s clip can't be read ({}). Start a new take.", clip.line_id,
                               error.what()));
    }
    placements.push_back({std::move(bytes), cue->second});
  }
  std::string bed;
  try {
    bed = narration_bed(placements, seconds);
  } catch (const std::exception& error) {
    throw Failed(fmt::format("The narration couldn't be joined: {}.", error.what()));
  }

  const auto work = take / "assemble" / ".work";
  std::error_code error;
  fs::remove_all(work, error);
  fs::create_directories(work, error);
  if (error) throw Failed(OsError(error).what());
  // Clears the work folder on every way out from here, so the finished narration has to be moved
  // away before the return.
  const Scratch scratch(work);
  try {
    files::write_whole(work / "bed.wav", bed);
  } catch (const std::exception& failure) {
    throw Failed(failure.what());
  }

  const auto first =
      measured(toolchain, take, "Measuring the narration", work / "bed.wav",
               "aformat=channel_layouts=mono,pan=stereo|c0=c0|c1=c0," + measuring(), stop, sink);
  // Silence measures as minus infinity, which would make the gain infinite.
  if (!std::isfinite(first.input_i))
    throw Failed("The narration is silent, so it can't be brought to its loudness.");
  double gain = target_lufs - first.input_i;
  LoudnormReport latest;
  // A bed at -23 LUFS gets a gain of 7 dB. If the limiter holds the result to -16.8, the residual
  // of 0.8 is over the 0.5 allowed, and the second pass uses 7.8 dB. Each pass starts again from
  // bed.wav, so the gain is the whole correction and not one on top of the last. The second result
  // is kept whatever it measures.
  for (int pass = 0; pass < 2; ++pass) {
    ffmpeg(toolchain, take, "Correcting the narration",
           {"-y", "-i", (work / "bed.wav").string(), "-af", gained(gain), "-ar", "48000", "-c:a",
            "pcm_s16le", (work / "narration.wav").string()},
           stop, sink);
    latest = measured(toolchain, take, "Measuring the corrected narration", work / "narration.wav",
                      measuring(), stop, sink);
    const double residual = target_lufs - latest.input_i;
    if (!std::isfinite(residual) || std::fabs(residual) <= 0.5) break;
    gain += residual;
  }

  const auto narration = take / "project" / "audio" / "narration.wav";
  fs::create_directories(narration.parent_path(), error);
  if (error) throw Failed(OsError(error).what());
  // Moved in only when complete; `finish` takes a file at this path as a narration it can use.
  fs::rename(work / "narration.wav", narration, error);
  if (error)
    throw Failed(
        fmt::format("The narration couldn't be put in the project: {}", OsError(error).what()));
  // The latest report's input figures describe the corrected file itself; its output figures would
  // describe loudnorm's own result, which was discarded.
  return {
      .input_lufs = first.input_i, .output_lufs = latest.input_i, .true_peak_db = latest.input_tp};
}

}  // namespace reva::video::assemble
