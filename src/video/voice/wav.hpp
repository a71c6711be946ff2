#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/files.hpp"

/// The WAV clips that narration is made of: a view of a clip held in memory, its length read from
/// the headers on disk, and the silence trimmed from both ends of a fresh one. Failures are short
/// lower-case texts, thrown as `WavError`, that the caller places in its own sentence.
namespace reva::video::voice {

class WavError : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

/// Borrows the bytes it was parsed from.
struct Wav {
  /// Throws `WavError`.
  static Wav parse(std::string_view bytes);

  /// The largest absolute sample of frame `index` over its channels.
  double peak(std::size_t index) const;

  std::string_view fmt;
  std::string_view data;
  std::uint32_t rate = 0;
  /// 1 integer PCM, 3 float; an extensible clip's sub-format.
  std::uint16_t format = 0;
  std::uint16_t channels = 0;
  std::uint16_t bits = 0;
  std::uint16_t block_align = 0;
};

std::uint16_t le16(std::string_view bytes, std::size_t at);
/// The clip's duration, from its headers alone. Throws `WavError` or `OsError`.
double wav_seconds(const fs::path& file);
/// A new clip of the loud part, with 50 ms to spare at each end. Throws `WavError`.
std::string trim_silence(std::string_view bytes);
/// A RIFF file of one fmt chunk and one data chunk, each padded to an even length.
std::string wav_file(std::string_view fmt, std::string_view samples);

}  // namespace reva::video::voice
