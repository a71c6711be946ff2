#pragma once

#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/files.hpp"
#include "video/voice/voicing.hpp"
#include "video/voice/wav.hpp"

namespace reva::video::test {

/// Speaks each text as a tone as many hundredths of a second long as the text has characters.
struct ToneVoice : voice::Voice {
  audio::AudioStatus status() const override { return {}; }
  void render(std::string_view, std::string_view, const std::vector<std::string>& texts,
              const fs::path& folder, const std::stop_token&) const override {
    rendered.push_back(texts);
    for (std::size_t k = 0; k < texts.size(); ++k) {
      if (texts[k] == "unspoken") continue;
      std::string fmt{'\1', '\0', '\1', '\0'};
      for (const std::uint32_t v : {24000u, 48000u}) {
        for (int i = 0; i < 4; ++i) fmt += static_cast<char>((v >> (8 * i)) & 0xFF);
      }
      fmt += std::string{'\2', '\0', '\x10', '\0'};
      std::string samples(2400 * 2, '\0');
      for (std::size_t i = 0; i < texts[k].size() * 240; ++i)
        samples += std::string{'\x10', '\x27'};
      samples += std::string(2400 * 2, '\0');
      files::write_whole(folder / fmt::format("seg_{:03}.wav", k), voice::wav_file(fmt, samples));
    }
  }
  mutable std::vector<std::vector<std::string>> rendered;
};

}  // namespace reva::video::test
