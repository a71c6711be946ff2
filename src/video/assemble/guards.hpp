#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/files.hpp"
#include "video/failed.hpp"

/// What the assembly's steps share: guards that clean up half-made outputs however a step ends,
/// and readers of what HyperFrames prints.
namespace reva::video::assemble {

/// The assembly's sentence for a machine without FFmpeg or its ffprobe.
inline constexpr std::string_view needs_ffmpeg =
    "A video is assembled with FFmpeg and its ffprobe, and this machine doesn't have both. "
    "Settings, on the Voices tab, says how to install them.";

/// An output not finished yet: dropped, it removes the file, then its folder if that is empty.
class Partial {
 public:
  explicit Partial(fs::path file) : file_(std::move(file)) {}
  Partial(const Partial&) = delete;
  Partial& operator=(const Partial&) = delete;
  ~Partial();

  const fs::path& file() const { return file_; }

 private:
  fs::path file_;
};

/// A scratch folder: dropped, it goes with everything in it.
class Scratch {
 public:
  explicit Scratch(fs::path folder) : folder_(std::move(folder)) {}
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch();

 private:
  fs::path folder_;
};

/// The first HyperFrames line that showed a font being fetched; filled from the runner's threads.
class FontRecord {
 public:
  /// Keeps the line unless one is kept already.
  void note(std::string_view line);
  std::optional<std::string> line() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> line_;
};

/// The failure for a noted font fetch.
std::optional<Failed> fetched(const FontRecord& found);
/// (done, total) of a line "Capturing frame <done>/<total>".
std::optional<std::pair<std::uint64_t, std::uint64_t>> captured(std::string_view line);
/// The loudnorm filter that measures a narration against its targets.
std::string measuring();

}  // namespace reva::video::assemble
