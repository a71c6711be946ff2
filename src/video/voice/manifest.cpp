#include "video/voice/manifest.hpp"

#include "base/crypto.hpp"
#include "base/text.hpp"

namespace reva::video::voice {

std::string key(const Narrator& narrator, std::string_view spoken) {
  std::string bytes = narrator.engine;
  bytes += '\0';
  bytes += narrator.voice;
  bytes += '\0';
  bytes += text::collapse_whitespace(spoken);
  return crypto::sha256_hex(bytes).substr(0, 24);
}

bool clip_file(std::string_view name) {
  const auto rest = text::strip_prefix(name, "voice/L");
  if (!rest) return false;
  const auto digits = text::strip_suffix(*rest, ".wav");
  return digits && !digits->empty() &&
         digits->find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<Manifest> manifest(const fs::path& take) {
  const auto bytes = files::try_read(take / "voice" / "manifest.json");
  if (!bytes) return std::nullopt;
  try {
    return json::read<Manifest>(*bytes);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool covers(const Manifest& manifest, const script::VideoScript& script, const fs::path& take) {
  if (manifest.clips.size() != script.lines.size()) return false;
  for (std::size_t i = 0; i < script.lines.size(); ++i) {
    const auto& clip = manifest.clips[i];
    const auto& line = script.lines[i];
    if (clip.line_id != line.id || clip.key != key(manifest.narrator, line.spoken)) return false;
    std::error_code error;
    if (!clip_file(clip.file) || !fs::is_regular_file(take / clip.file, error)) return false;
  }
  return true;
}

std::map<std::string, double> seconds_by_line(const Manifest& manifest) {
  std::map<std::string, double> out;
  for (const auto& clip : manifest.clips) out[clip.line_id] = clip.seconds;
  return out;
}

}  // namespace reva::video::voice
