#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/json.hpp"
#include "video/hyperframes/runs.hpp"
#include "video/voice/manifest.hpp"

/// Rendering a take's composition into one checked MP4 in its `out/` folder.
namespace reva::video::assemble {

struct VideoFile {
  std::string file;
  hyperframes::Quality quality = hyperframes::Quality::Draft;
  std::uint64_t bytes = 0;
  double seconds = 0;
  std::optional<std::string> summary;
  std::uint32_t workers = 1;
  std::uint64_t elapsed_ms = 0;

  static constexpr json::Rules json_rules{.defaulted = "summary"};
};
BOOST_DESCRIBE_STRUCT(VideoFile, (), (file, quality, bytes, seconds, summary, workers, elapsed_ms))

/// A stage's progress: a message and the stage's step pair.
using Reporter =
    std::function<void(const std::string& message, std::uint64_t done, std::uint64_t total)>;

/// How a long step reports on its stage's behalf.
struct ProgressStep {
  Reporter reporter;
  std::string label;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
};

/// What the render reads of a take.
struct RenderInputs {
  fs::path take;
  const voice::Manifest& manifest;
  const tools::Toolchain& toolchain;
};

/// Renders `project/` to `out/<name>.mp4`; throws `Failed`.
VideoFile render(const RenderInputs& inputs, const std::string& name, hyperframes::Quality quality,
                 const ProgressStep& step, const agents::job::StopReceiver& stop,
                 const agents::job::Sink& sink);
/// Capture workers for this machine: a third of its threads, from 1 to 4.
std::uint32_t workers(unsigned threads);
/// The duration ffprobe reads; nothing when it can't. Throws `Failed` for the learner's stop or
/// the quit, which stay stops.
std::optional<double> measure(const tools::Toolchain& toolchain, const fs::path& file,
                              const agents::job::StopReceiver& stop, const agents::job::Sink& sink);

class FontRecord;
/// A sink that notes the first line showing a font fetch, then passes every event on.
agents::job::Sink watching(FontRecord& found, agents::job::Sink sink);

}  // namespace reva::video::assemble
