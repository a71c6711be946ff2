#include "video/voice/voicing.hpp"

#include <gmock/gmock.h>

#include "base/error.hpp"
#include "base/files.hpp"
#include "support/sandbox.hpp"
#include "video/voice/wav.hpp"

namespace reva::video::voice {
namespace {

using testing::ElementsAre;

/// Speaks each text as a tone as many hundredths of a second long as the text has characters.
struct ToneVoice : Voice {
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
      files::write_whole(folder / fmt::format("seg_{:03}.wav", k), wav_file(fmt, samples));
    }
  }
  mutable std::vector<std::vector<std::string>> rendered;
};

script::VideoScript spoken(std::vector<std::string> words) {
  script::VideoScript script;
  for (std::size_t i = 0; i < words.size(); ++i)
    script.lines.push_back({.id = fmt::format("l{}", i + 1), .spoken = words[i]});
  return script;
}

struct Voicing : testing::Test {
  Manifest voiced(const script::VideoScript& script, const fs::path& folder) {
    return voice_script(engine, folder, earlier, narrator, script, agents::VideoTier::Explainer);
  }
  std::string refusal(const script::VideoScript& script) {
    try {
      voiced(script, take);
    } catch (const Refusal& refused) {
      return refused.what();
    }
    return "voiced";
  }

  ToneVoice engine;
  Narrator narrator{.engine = "kokoro", .voice = "af_heart", .label = "Heart", .narrator = true};
  fs::path take = reva::test::sandbox() / "take-1";
  std::vector<fs::path> earlier;
};

TEST_F(Voicing, RendersOnlyTheWordsNoClipHolds) {
  const auto first = voiced(spoken({"One two.", "Three four five.", "Six."}), take);
  EXPECT_EQ(first.clips[1].file, "voice/L02.wav");
  EXPECT_EQ(first.clips[1].audio_seconds, 0.26);
  EXPECT_EQ(first.clips[1].seconds, 1.21);
  EXPECT_EQ(first.seconds_min, 180u);
  EXPECT_TRUE(covers(first, spoken({"One two.", "Three four five.", "Six."}), take));

  const auto again = voiced(spoken({"One  two.\n", "Three four five.", "Six."}), take);
  EXPECT_EQ(json::pretty(again), json::pretty(first));
  voiced(spoken({"One two.", "Three four five!", "Six."}), take);
  ASSERT_EQ(engine.rendered.size(), 2u);
  EXPECT_THAT(engine.rendered[1], ElementsAre("Three four five!"));

  const auto cut = voiced(spoken({"One two.", "Six."}), take);
  EXPECT_EQ(cut.clips[1].key, first.clips[2].key);
  EXPECT_FALSE(fs::exists(take / "voice/L03.wav"));
  EXPECT_EQ(engine.rendered.size(), 2u);

  earlier = {take};
  voiced(spoken({"Six.", "One two."}), reva::test::sandbox() / "take-2");
  EXPECT_EQ(engine.rendered.size(), 2u);
  narrator.voice = "am_adam";
  voiced(spoken({"One two.", "Six."}), take);
  EXPECT_EQ(engine.rendered.back().size(), 2u);
}

TEST_F(Voicing, LeavesTheVoiceAsItWasWhenALineIsNotVoiced) {
  const auto first = voiced(spoken({"One two.", "Six."}), take);
  const auto before = files::read(take / "voice/manifest.json");
  EXPECT_EQ(refusal(spoken({"One two.", "Six.", "unspoken"})), "line 3 was not voiced");
  EXPECT_EQ(files::read(take / "voice/manifest.json"), before);
  EXPECT_THAT(files::names_in(take / "voice"), ElementsAre("L01.wav", "L02.wav", "manifest.json"));
}

TEST_F(Voicing, DropsTheOldManifestBeforeItsClipsAreReplaced) {
  voiced(spoken({"One two.", "Six."}), take);
  files::make_folders(take / "voice/L03.wav/stuck");
  EXPECT_NE(refusal(spoken({"One two.", "Six.", "Seven."})), "voiced");
  EXPECT_FALSE(manifest(take));
  EXPECT_FALSE(fs::exists(take / "voice/manifest.json"));
}

TEST(ClipFiles, AreOnlyNamesTheVoiceStageWrites) {
  EXPECT_TRUE(clip_file("voice/L01.wav"));
  EXPECT_TRUE(clip_file("voice/L100.wav"));
  for (const auto* name : {"voice/L.wav", "voice/l01.wav", "voice/L01.WAV", "voice/L1a.wav",
                           "voice/../L01.wav", "L01.wav"}) {
    EXPECT_FALSE(clip_file(name)) << name;
  }
  const Narrator narrator{.engine = "kokoro", .voice = "af_heart"};
  EXPECT_EQ(key(narrator, "  a\nb "), key(narrator, "a b"));
  EXPECT_EQ(key(narrator, "a b").size(), 24u);
  EXPECT_NE(key(narrator, "a b"), key(narrator, "A b"));
}

}  // namespace
}  // namespace reva::video::voice
