#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "audio/status.hpp"
#include "storage/feed.hpp"
#include "video/tier.hpp"
#include "video/voice/manifest.hpp"

/// The voice stage: one clip per script line, rendered only where no take of the video holds a
/// clip of the same narrator and words.
namespace reva::video::voice {

/// A narration engine.
class Voice {
 public:
  virtual ~Voice() = default;
  virtual audio::AudioStatus status() const = 0;
  /// Writes "seg_000.wav" and on into `folder`, one per text. Throws with the engine's words.
  virtual void render(std::string_view engine, std::string_view voice,
                      const std::vector<std::string>& texts, const fs::path& folder,
                      const std::stop_token& stop) const = 0;
};

/// The listening mode's speech engines.
class LocalVoice : public Voice {
 public:
  LocalVoice(std::shared_ptr<const execution_log::Feed> feed, fs::path data_dir)
      : feed_(std::move(feed)), data_dir_(std::move(data_dir)) {}

  audio::AudioStatus status() const override;
  void render(std::string_view engine, std::string_view voice,
              const std::vector<std::string>& texts, const fs::path& folder,
              const std::stop_token& stop) const override;

 private:
  std::shared_ptr<const execution_log::Feed> feed_;
  fs::path data_dir_;
};

/// Voices the script into the take's `voice/` folder and writes its manifest. `earlier` are the
/// video's other take folders, newest first. Throws `Refusal` with the text for the stage.
Manifest voice_script(const Voice& voice, const fs::path& take,
                      const std::vector<fs::path>& earlier, const Narrator& narrator,
                      const script::VideoScript& script, agents::VideoTier tier,
                      const std::stop_token& stop = {});

}  // namespace reva::video::voice
