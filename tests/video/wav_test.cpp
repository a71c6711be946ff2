#include "video/voice/wav.hpp"

#include <gmock/gmock.h>

#include "base/files.hpp"
#include "support/sandbox.hpp"

namespace reva::video::voice {
namespace {

std::string u16(std::uint16_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
std::string u32(std::uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); }

std::string fmt16(std::uint16_t channels = 1, std::uint32_t rate = 24000, std::uint16_t bits = 16) {
  const std::uint16_t align = channels * bits / 8;
  return u16(1) + u16(channels) + u32(rate) + u32(rate * align) + u16(align) + u16(bits);
}

std::string chunk(std::string_view id, std::string_view body) {
  std::string out = std::string(id) + u32(body.size()) + std::string(body);
  if (body.size() % 2) out += '\0';
  return out;
}

std::string riff(std::string chunks) { return "RIFF" + u32(4 + chunks.size()) + "WAVE" + chunks; }

std::string samples(std::size_t silent, std::size_t loud, std::size_t after) {
  std::string out(silent * 2, '\0');
  for (std::size_t i = 0; i < loud; ++i)
    out += u16(i % 2 ? 1000 : static_cast<std::uint16_t>(-1000));
  return out + std::string(after * 2, '\0');
}

std::string failure(std::string_view bytes) {
  try {
    trim_silence(bytes);
  } catch (const WavError& error) {
    return error.what();
  }
  return "trimmed";
}

TEST(Wav, TrimsSilenceToTheLoudPartWithAMargin) {
  const auto clip = riff(chunk("LIST", "odd") + chunk("fmt ", fmt16()) +
                         chunk("data", samples(12000, 24000, 12000)));
  const auto trimmed = trim_silence(clip);
  const auto wav = Wav::parse(trimmed);
  EXPECT_EQ(wav.data.size(), (24000 + 2400) * 2u);
  EXPECT_EQ(trimmed.find("LIST"), std::string::npos);
  EXPECT_EQ(trimmed.size(), 44 + wav.data.size());

  const auto at_edges = riff(chunk("fmt ", fmt16()) + chunk("data", samples(0, 100, 0)));
  EXPECT_EQ(Wav::parse(trim_silence(at_edges)).data.size(), 200u);
}

TEST(Wav, ReadsAnExtensibleClipAsItsSubFormatAndKeepsItsHeader) {
  std::string ext = fmt16();
  ext[0] = '\xFE';
  ext[1] = '\xFF';
  ext += u16(22) + u16(16) + u32(4) + u16(1) + std::string(14, 'x');
  ASSERT_EQ(ext.size(), 40u);
  const auto trimmed = trim_silence(riff(chunk("fmt ", ext) + chunk("data", samples(10, 10, 10))));
  const auto wav = Wav::parse(trimmed);
  EXPECT_EQ(wav.format, 1);
  EXPECT_EQ(wav.fmt, ext);
}

TEST(Wav, RefusesWhatIsNoClipOrOnlySilence) {
  EXPECT_EQ(failure("RIFF"), "the clip is not a WAV file");
  EXPECT_EQ(failure(riff(chunk("fmt ", fmt16()))), "the clip has no samples");
  EXPECT_EQ(failure(riff(chunk("data", "ab") + chunk("fmt ", fmt16()))),
            "the clip's format comes after its samples");
  EXPECT_EQ(failure(riff(chunk("fmt ", "short") + chunk("data", "ab"))),
            "the clip's format chunk is too short");
  EXPECT_EQ(failure(riff(chunk("fmt ", fmt16(0)) + chunk("data", "ab"))),
            "the clip's format is empty");
  EXPECT_EQ(failure(riff(chunk("fmt ", fmt16()) + chunk("data", samples(100, 0, 0)))),
            "the voice rendered only silence");
  EXPECT_EQ(failure(riff(chunk("fmt ", fmt16()) + chunk("data", ""))),
            "the voice rendered only silence");
  EXPECT_EQ(failure(riff(chunk("fmt ", fmt16(1, 24000, 12)) + chunk("data", "abcd"))),
            "the clip's sample format (12 bits, format 1) can't be read");
}

TEST(Wav, FindsALoudFrameInAnyChannelAtTheThreshold) {
  const auto stereo =
      riff(chunk("fmt ", fmt16(2)) +
           chunk("data", u16(0) + u16(static_cast<std::uint16_t>(-200)) + u16(0) + u16(183)));
  const auto wav = Wav::parse(stereo);
  EXPECT_DOUBLE_EQ(wav.peak(0), 200 / 32768.0);
  const auto quiet = riff(chunk("fmt ", fmt16()) + chunk("data", u16(183) + u16(184)));
  EXPECT_EQ(Wav::parse(trim_silence(quiet)).data.size(), 4u);
  EXPECT_EQ(failure(riff(chunk("fmt ", fmt16()) + chunk("data", u16(183)))),
            "the voice rendered only silence");
}

TEST(Wav, MeasuresAClipFromItsHeadersEvenWhenItsSizeLies) {
  const auto folder = reva::test::sandbox();
  files::write_whole(folder / "a.wav", riff(chunk("LIST", "odd") + chunk("fmt ", fmt16()) +
                                            chunk("data", std::string(48001, 'a'))));
  EXPECT_NEAR(wav_seconds(folder / "a.wav"), 1.0000208333, 1e-9);
  files::write_whole(folder / "b.wav", riff(chunk("fmt ", fmt16())) + "data" + u32(0xFFFFFFFF) +
                                           std::string(4800, 'a'));
  EXPECT_DOUBLE_EQ(wav_seconds(folder / "b.wav"), 0.1);
  EXPECT_DOUBLE_EQ(Wav::parse(files::read(folder / "b.wav")).data.size(), 4800);
  EXPECT_THROW(wav_seconds(folder / "none.wav"), std::exception);
}

}  // namespace
}  // namespace reva::video::voice
