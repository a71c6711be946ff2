// What the desk reads back from HyperFrames and FFmpeg, and the guards of half-made outputs.
#include <thread>

#include <gmock/gmock.h>

#include "base/files.hpp"
#include "support/sandbox.hpp"
#include "video/assemble/guards.hpp"
#include "video/assemble/narration.hpp"
#include "video/assemble/render.hpp"
#include "video/hyperframes/check.hpp"
#include "video/voice/wav.hpp"

namespace reva::video {
namespace {

using testing::ElementsAre;
using namespace hyperframes;

TEST(CheckReports, ReadTheFiveSectionsAndKeepEveryBlockingFinding) {
  // Counts of -1 and 2.5 are no whole counts and add nothing, so the totals come from lint alone:
  // 3 errors and 25 warnings.
  Json output = {{"ok", true},
                 {"lint", {{"errorCount", 3}, {"warningCount", 25}, {"findings", Json::array()}}},
                 {"layout", {{"errorCount", -1}, {"warningCount", 2.5}}}};
  for (int i = 0; i < 25; ++i) {
    output["lint"]["findings"].push_back(
        {{"severity", "warning"}, {"code", i == 24 ? "system_font_will_alias" : "w"}});
  }
  // The errors are put in after the warnings, yet they come first in the report. An empty selector
  // reads as none.
  for (int i = 0; i < 3; ++i)
    output["lint"]["findings"].push_back({{"severity", "error"}, {"selector", ""}, {"time", 3}});
  // Text before the JSON and white space after it are passed over, but words after it, as in the
  // last check, mean that there is no report.
  const auto report = *read_check(*json_in("Checking…\n" + output.dump() + "\n  "));
  EXPECT_EQ(report.errors, 3u);
  EXPECT_EQ(report.warnings, 25u);
  // Of 28 findings 21 are kept. The font warning was the last of the 25 warnings and still has its
  // place at the end, because it blocks, while seven others are dropped.
  ASSERT_EQ(report.findings.size(), 21u);
  EXPECT_EQ(report.findings[0].severity, "error");
  EXPECT_EQ(report.findings[0].selector, std::nullopt);
  EXPECT_EQ(report.findings[0].time, 3.0);
  EXPECT_EQ(report.findings[20].code, "system_font_will_alias");
  EXPECT_FALSE(json_in(output.dump() + " done"));
}

TEST(CheckReports, AreNoReportWithoutAVerdictOrWhenTheCheckItselfFailed) {
  // The verdict must be a boolean. A false one that comes with an error and no section means that
  // the check itself failed, while a false one with a section is a real report.
  EXPECT_FALSE(read_check(Json{{"lint", Json::object()}}));
  EXPECT_FALSE(read_check(Json{{"ok", "yes"}}));
  EXPECT_FALSE(read_check(Json{{"ok", false}, {"error", "no index"}}));
  EXPECT_TRUE(read_check(Json{{"ok", false}, {"runtime", {{"errorCount", 1}}}}));
  EXPECT_TRUE(read_check(Json{{"ok", true}}));
}

TEST(CheckReports, PutBlockingFindingsIntoWords) {
  // The first finding blocks by its severity and the second by its code, although it is only info.
  // "Error" with a capital doesn't match, so the third doesn't block.
  const CheckReport report{
      .findings = {{.severity = "error", .message = "Image has no source..", .time = 12.34},
                   {.code = "placeholder_media_url", .severity = "info", .message = "Placeholder."},
                   {.severity = "Error", .message = "Not blocking", .time = 1.0}}};
  // Here the full stops at the end are cut and the time is rounded to a tenth, 12.34 to 12.3.
  EXPECT_THAT(blocking_texts(report),
              ElementsAre("Image has no source (at 12.3 s)", "Placeholder"));
  // The finding at 12.34 falls in f2, which runs from 10 to 15. A finding without a time is given
  // without a frame.
  const std::vector<Placed> board{{"f1", 0, 10}, {"f2", 10, 5}};
  EXPECT_THAT(blocking_by_frame(report, board),
              ElementsAre("frame f2: Image has no source..", "Placeholder."));
  // The finding's time is exactly where f1 ends and f2 begins, and it counts for f2 alone: a frame
  // includes its start and not its end. The finding without a time belongs to neither.
  const std::vector<frames::FrameTime> times{{.id = "f1", .start = 0, .duration = 12.34},
                                             {.id = "f2", .start = 12.34, .duration = 3}};
  EXPECT_THAT(blocking_messages_in(report, times, 1), ElementsAre("Image has no source.."));
  EXPECT_TRUE(blocking_messages_in(report, times, 0).empty());
}

TEST(CompositionLength, IsReadFromTheRootElementOnly) {
  const auto folder = reva::test::sandbox();
  // Single quotes, no quotes and spaces around the equals sign are all read. An attribute whose
  // name merely ends in data-duration is passed over, so the third page gives 9 and not 5. Zero
  // and infinity count as no length.
  const std::vector<std::pair<std::string, std::optional<double>>> cases{
      {R"(<div data-composition-id="root" data-duration="62.5">)", 62.5},
      {R"(<div data-composition-id="root" data-duration = '7' >)", 7.0},
      {R"(<div data-composition-id="root" x-data-duration="5" data-duration=9>)", 9.0},
      {R"(<div data-composition-id="root" data-duration="0">)", std::nullopt},
      {R"(<div data-composition-id="root" data-duration="inf">)", std::nullopt},
      {R"(<div data-composition-id="root">)", std::nullopt},
  };
  for (const auto& [page, seconds] : cases) {
    files::write_whole(folder / "index.html", page);
    const auto length = composition_length(folder);
    EXPECT_EQ(length ? std::optional(length->count()) : std::nullopt, seconds) << page;
  }
}

TEST(ToolOutput, ReadsCaptureLinesAndFontFetches) {
  using assemble::captured;
  using Frames = std::optional<std::pair<std::uint64_t, std::uint64_t>>;
  // Extra spaces before the number and before the slash are accepted, but not after the slash. A
  // total of 0 or a frame beyond its total is no reading either.
  EXPECT_EQ(captured("[render] Capturing frame 12/300"), Frames({12, 300}));
  EXPECT_EQ(captured("Capturing frame  7 /20 (35%)"), Frames({7, 20}));
  EXPECT_EQ(captured("Capturing frame +3/10"), Frames({3, 10}));
  for (const auto* none : {"Capturing frame 12/ 300", "Capturing frame 0/0",
                           "Capturing frame 301/300", "Streaming frame 1/2"}) {
    EXPECT_EQ(captured(none), std::nullopt) << none;
  }
  assemble::FontRecord found;
  EXPECT_FALSE(assemble::fetched(found));
  std::vector<std::string> passed;
  // The returned sink stands in front of the given one: it hands all three notes on and writes the
  // font fetch into the record on the way. The message quotes that line with its outer spaces cut,
  // and the later note doesn't replace it.
  const auto sink = assemble::watching(found, [&](const agents::job::JobEvent& event) {
    passed.push_back(std::get<agents::job::Note>(event).text);
  });
  sink(agents::job::Note{"HyperFrames render · fine"});
  sink(agents::job::Note{" HyperFrames render · GET https://fonts.gstatic.com/x.woff2 "});
  sink(agents::job::Note{"HyperFrames render · Unresolved fonts: Foo"});
  EXPECT_EQ(passed.size(), 3u);
  EXPECT_STREQ(assemble::fetched(found)->what(),
               "HyperFrames went to fetch a font (HyperFrames render · GET "
               "https://fonts.gstatic.com/x.woff2). "
               "A video is made offline with the fonts Vellacord ships, so it stops here.");
  EXPECT_EQ(assemble::workers(2), 1u);
  EXPECT_EQ(assemble::workers(6), 2u);
  EXPECT_EQ(assemble::workers(64), 4u);
}

TEST(Guards, RemoveWhatAStepLeftHalfMade) {
  const auto folder = reva::test::sandbox() / "assemble";
  files::make_folders(folder / "render");
  {
    files::write_whole(folder / "render/draft.mp4", "half");
    // The guard acts when the block ends: it removes the draft, then the folder that this leaves
    // empty.
    const assemble::Partial partial(folder / "render/draft.mp4");
  }
  EXPECT_FALSE(fs::exists(folder / "render"));
  {
    files::make_folders(folder / "render");
    files::write_whole(folder / "render/other", "kept");
    // This time there is no draft to remove, and the folder stays because another file is in it.
    // The scratch folder goes with its content, even though it was made after its guard.
    const assemble::Partial partial(folder / "render/draft.mp4");
    const assemble::Scratch scratch(folder / ".work");
    files::make_folders(folder / ".work");
    files::write_whole(folder / ".work/bed.wav", "x");
  }
  EXPECT_TRUE(fs::exists(folder / "render/other"));
  EXPECT_FALSE(fs::exists(folder / ".work"));
}

// Builds a WAV file with one channel of 16-bit samples, so a second takes twice the rate in bytes:
// 48000 at the default rate. The string must hold whole samples of two bytes.
std::string mono16(std::string samples, std::uint32_t rate = 24000) {
  std::string fmt;
  // WAV numbers have their lowest byte first, so 24000, which is 0x5DC0, is written as C0 5D 00
  // 00.
  const auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) fmt += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put(1, 2), put(1, 2), put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2);
  return voice::wav_file(fmt, samples);
}

// Gives the message of the failure, or "joined" when there was none, so an unexpected success
// fails the comparison.
std::string bed_failure(const std::vector<assemble::Placement>& placements, double seconds) {
  try {
    assemble::narration_bed(placements, seconds);
  } catch (const std::exception& error) {
    return error.what();
  }
  return "joined";
}

TEST(NarrationBed, LaysClipsAtTheirCuesInSilence) {
  // At 48000 bytes a second the bed of 10 seconds has 480000 bytes. The clips begin at 0.95 ×
  // 48000 = 45600 and 5.2 × 48000 = 249600, with zero bytes as silence before the first.
  const auto bed = assemble::narration_bed(
      {{mono16(std::string(4800, 'a')), 0.95}, {mono16(std::string(4800, 'b')), 5.2}}, 10);
  const auto wav = voice::Wav::parse(bed);
  ASSERT_EQ(wav.data.size(), 480000u);
  EXPECT_EQ(wav.data.find_first_not_of('\0'), 45600u);
  EXPECT_EQ(wav.data.find('b'), 249600u);
  // A cue exactly at the end is already too late. Clips are counted from 1 in the messages.
  EXPECT_EQ(bed_failure({{mono16("aa"), 10}}, 10), "clip 1 starts after the narration ends");
  // The first clip sets the format, so the second is refused for its rate of 22050.
  EXPECT_EQ(bed_failure({{mono16("aa"), 0}, {mono16("aa", 22050), 1}}, 10),
            "clip 2 isn't in the narration's format, so it can't join it");
  EXPECT_EQ(bed_failure({}, 10), "the narration has no clips");
  EXPECT_EQ(bed_failure({{mono16("aa"), -1}}, 10), "clip 1 has no place in the narration");
  EXPECT_EQ(bed_failure({{mono16("aa"), 0}}, 0), "the narration has no length");
}

TEST(Loudness, ReadsTheLastReportAndWritesItsCorrection) {
  // The report comes line by line among other output, and its numbers are quoted strings that may
  // have spaces inside or be infinite.
  const std::vector<std::string> lines{"[Parsed_loudnorm_0 @ 0x1] ",
                                       "{",
                                       R"("input_i" : " -23.54 ",)",
                                       R"("input_tp" : "-5.0",)",
                                       R"("input_lra" : "3.1",)",
                                       R"("input_thresh" : "-34.0",)",
                                       R"("output_i" : "-16.1",)",
                                       R"("output_tp" : "-1.5",)",
                                       R"("normalization_type" : "dynamic",)",
                                       R"("target_offset" : "-inf")",
                                       "}"};
  const auto report = *assemble::loudnorm_report(lines);
  EXPECT_EQ(report.input_i, -23.54);
  EXPECT_TRUE(std::isinf(report.target_offset));
  EXPECT_EQ(report.normalization_type, "dynamic");
  // A report that lacks some of its fields, or whose brace never closes, is no report.
  EXPECT_FALSE(assemble::loudnorm_report({"{", R"("input_i" : "1")", "}"}));
  EXPECT_FALSE(assemble::loudnorm_report({"{ no end"}));
  // The gain is the target less the measured loudness, written to two decimals: -16 + 23.54 gives
  // 7.54, and -16 + 12.3 gives -3.70.
  EXPECT_EQ(assemble::gained(-16 + 23.54),
            "aformat=channel_layouts=mono,pan=stereo|c0=c0|c1=c0,aresample=48000,volume=7.54dB,"
            "alimiter=limit=0.7943:level=false:latency=true:attack=5:release=50");
  EXPECT_THAT(assemble::gained(-16 + 12.3), testing::HasSubstr("volume=-3.70dB"));
  EXPECT_EQ(assemble::measuring(), "loudnorm=I=-16:TP=-1.5:LRA=11:print_format=json");
}

}  // namespace
}  // namespace reva::video

namespace reva::video {
namespace {

TEST(Measuring, KeepsTheLearnersStopWhileFfprobeRuns) {
  tools::Toolchain toolchain{
      .ffprobe = reva::test::install_script("ffprobe", "echo started >&2\nsleep 30")};
  auto signal = agents::job::StopSignal::make();
  // Declared after the signal it uses, so the thread is joined before the signal is destroyed.
  std::jthread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    signal.first.offer(agents::StopKind::Learner);
  });
  try {
    assemble::measure(toolchain, reva::test::sandbox() / "draft.mp4", signal.second,
                      [](const auto&) {});
    ADD_FAILURE() << "a stopped measurement came back";
  } catch (const Failed& failed) {
    // The kind of stop must travel with the failure, so a caller can tell a stop by the learner
    // from a tool that broke.
    EXPECT_EQ(failed.stop, agents::StopKind::Learner);
    EXPECT_THAT(failed.what(), testing::StartsWith("ffprobe was cancelled."));
  }
  // The first signal has already been stopped, so this run needs a new one. An answer of N/A gives
  // no length and is not a failure.
  const auto fresh = agents::job::StopSignal::make();
  const tools::Toolchain silent{.ffprobe = reva::test::install_script("ffprobe", "echo N/A")};
  EXPECT_EQ(assemble::measure(silent, reva::test::sandbox() / "draft.mp4", fresh.second,
                              [](const auto&) {}),
            std::nullopt);
}

}  // namespace
}  // namespace reva::video
