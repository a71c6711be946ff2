#include "video/voice/wav.hpp"

#include <cmath>
#include <cstring>
#include <optional>

#include <fmt/core.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/error.hpp"
#include "base/files.hpp"

namespace reva::video::voice {

namespace {

std::uint32_t le32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void put32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

constexpr std::uint32_t unsized = 0xFFFFFFFF;
constexpr double loud = 0.0056;

bool decodable(std::uint16_t format, std::uint16_t bits) {
  if (format == 1) return bits == 8 || bits == 16 || bits == 24 || bits == 32;
  if (format == 3) return bits == 32 || bits == 64;
  return false;
}

double sample(std::string_view s, std::uint16_t format, std::uint16_t bits) {
  if (format == 1 && bits == 8) return (static_cast<unsigned char>(s[0]) - 128) / 128.0;
  if (format == 1 && bits == 16) return static_cast<std::int16_t>(le16(s, 0)) / 32768.0;
  if (format == 1 && bits == 24) {
    std::int32_t v = static_cast<unsigned char>(s[0]) | (static_cast<unsigned char>(s[1]) << 8) |
                     (static_cast<std::int32_t>(static_cast<signed char>(s[2])) << 16);
    return v / 8388608.0;
  }
  if (format == 1 && bits == 32) return static_cast<std::int32_t>(le32(s, 0)) / 2147483648.0;
  if (format == 3 && bits == 32) {
    float v;
    const auto raw = le32(s, 0);
    std::memcpy(&v, &raw, 4);
    return v;
  }
  if (format == 3 && bits == 64) {
    std::uint64_t raw = 0;
    for (int i = 7; i >= 0; --i) raw = (raw << 8) | static_cast<unsigned char>(s[i]);
    double v;
    std::memcpy(&v, &raw, 8);
    return v;
  }
  return 1.0;
}

}  // namespace

std::uint16_t le16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes.at(at)) |
                                    (static_cast<unsigned char>(bytes.at(at + 1)) << 8));
}

Wav Wav::parse(std::string_view bytes) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
    throw WavError("the clip is not a WAV file");
  }
  std::optional<std::string_view> fmt;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const auto id = bytes.substr(at, 4);
    const auto size = le32(bytes, at + 4);
    const auto body = at + 8;
    if (id == "fmt ") fmt = bytes.substr(body, std::min<std::size_t>(size, bytes.size() - body));
    if (id == "data") {
      if (!fmt) throw WavError("the clip's format comes after its samples");
      if (fmt->size() < 16) throw WavError("the clip's format chunk is too short");
      Wav wav;
      wav.fmt = *fmt;
      wav.format = le16(*fmt, 0);
      wav.channels = le16(*fmt, 2);
      wav.rate = le32(*fmt, 4);
      wav.block_align = le16(*fmt, 12);
      wav.bits = le16(*fmt, 14);
      if (wav.format == 0xFFFE && fmt->size() >= 26) wav.format = le16(*fmt, 24);
      if (wav.channels == 0 || wav.rate == 0 || wav.block_align == 0) {
        throw WavError("the clip's format is empty");
      }
      const auto rest = bytes.size() - body;
      wav.data = bytes.substr(
          body, size == 0 || size == unsized ? rest : std::min<std::size_t>(size, rest));
      return wav;
    }
    at = body + size + (size % 2);
  }
  throw WavError("the clip has no samples");
}

double Wav::peak(std::size_t index) const {
  const std::size_t width = std::max(bits / 8, 1);
  double top = 0.0;
  for (std::size_t c = 0; c < channels; ++c) {
    const auto at = index * block_align + c * width;
    if (at + width > data.size()) continue;
    const double value = std::fabs(sample(data.substr(at, width), format, bits));
    if (value > top) top = value;
  }
  return top;
}

namespace {

/// Exactly `size` bytes of `file` from `at`, or nothing where it ends before them.
std::optional<std::string> bytes_at(const Descriptor& file, std::uint64_t at, std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const auto count =
        ::pread(file.get(), bytes.data() + got, size - got, static_cast<off_t>(at + got));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw OsError(errno);
    if (count == 0) return std::nullopt;
    got += static_cast<std::size_t>(count);
  }
  return bytes;
}

}  // namespace

double wav_seconds(const fs::path& file) {
  const auto in = files::open_to_read(file);
  struct stat seen {};
  if (::fstat(in.get(), &seen) != 0) throw OsError(errno);
  const auto length = static_cast<std::uint64_t>(seen.st_size);
  const auto head = bytes_at(in, 0, 12);
  if (!head || head->substr(0, 4) != "RIFF" || head->substr(8, 4) != "WAVE") {
    throw WavError("the clip is not a WAV file");
  }
  std::uint64_t per_second = 0;
  std::uint64_t at = 12;
  while (true) {
    const auto chunk = bytes_at(in, at, 8);
    if (!chunk) throw WavError("the clip has no samples");
    const std::string_view header(*chunk);
    const auto size = le32(header, 4);
    if (header.substr(0, 4) == "fmt ") {
      const auto body = bytes_at(in, at + 8, 16);
      if (!body) throw WavError("the clip's format chunk is too short");
      const std::string_view fmt(*body);
      per_second = static_cast<std::uint64_t>(le32(fmt, 4)) * le16(fmt, 12);
    } else if (header.substr(0, 4) == "data") {
      if (per_second == 0) throw WavError("the clip's format comes after its samples");
      const auto available = length > at + 8 ? length - (at + 8) : 0;
      const auto bytes =
          size == 0 || size == unsized ? available : std::min<std::uint64_t>(size, available);
      return static_cast<double>(bytes) / static_cast<double>(per_second);
    }
    at += 8 + size + (size % 2);
  }
}

std::string wav_file(std::string_view fmt, std::string_view samples) {
  const std::size_t fmt_pad = fmt.size() % 2;
  const std::size_t pad = samples.size() % 2;
  std::string out;
  out.reserve(28 + fmt.size() + fmt_pad + samples.size() + pad);
  out += "RIFF";
  put32(out, static_cast<std::uint32_t>(20 + fmt.size() + fmt_pad + samples.size() + pad));
  out += "WAVE";
  out += "fmt ";
  put32(out, static_cast<std::uint32_t>(fmt.size()));
  out += fmt;
  if (fmt_pad) out += '\0';
  out += "data";
  put32(out, static_cast<std::uint32_t>(samples.size()));
  out += samples;
  if (pad) out += '\0';
  return out;
}

std::string trim_silence(std::string_view bytes) {
  const auto wav = Wav::parse(bytes);
  if (!decodable(wav.format, wav.bits)) {
    throw WavError(fmt::format("the clip's sample format ({} bits, format {}) can't be read",
                               wav.bits, wav.format));
  }
  const std::size_t frames = wav.data.size() / wav.block_align;
  std::size_t first = 0;
  while (first < frames && !(wav.peak(first) > loud)) ++first;
  if (first == frames) throw WavError("the voice rendered only silence");
  std::size_t last = frames - 1;
  while (!(wav.peak(last) > loud)) --last;
  const auto margin = static_cast<std::size_t>(wav.rate * 0.05);
  const auto from = first > margin ? first - margin : 0;
  const auto to = std::min(last + margin, frames - 1);
  return wav_file(wav.fmt,
                  wav.data.substr(from * wav.block_align, (to - from + 1) * wav.block_align));
}

}  // namespace reva::video::voice
