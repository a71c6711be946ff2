/*
 * Renders dialogues into numbered segments through real child processes: shell scripts act as
 * Piper, and the Kokoro script runs on the machine's Python with tiny packages in the place of the
 * real ones. run() renders into the fixture's folder, failure() returns the message of the error,
 * and the feed collects the progress lines. The tests then compare files, messages and progress.
 * The last ones cover the preview of a single voice, which is rendered once, kept, and must never
 * be left half written.
 */
#include "audio/render.hpp"

#include <gmock/gmock.h>

#include "audio/discovery.hpp"
#include "base/error.hpp"
#include "base/guarded.hpp"
#include "base/text.hpp"
#include "support/sandbox.hpp"
#include "support/voices.hpp"

namespace reva::audio {
namespace {

using testing::ElementsAre;
using testing::StartsWith;

const std::vector<ScriptLine> dialogue{{"teacher", "A cache keeps a copy close.", {}},
                                       {"student", "So what breaks if it is stale?", {}},
                                       {"teacher", "Readers see the old value.", {}}};

/// Stand-ins for the Python packages that the scripts import: the "audio" of a line is its text
/// and voice, written as JSON, so a test can read back what reached the engine.
void install_python_packages(const fs::path& folder) {
  files::make_folders(folder / "kokoro");
  // concatenate() flattens one level, so the parts [[text, voice, code]] become [text, voice,
  // code], and zeros() returns a list that names its own arguments. Both survive being written as
  // JSON.
  files::write_whole(folder / "numpy.py", R"(
def asarray(value): return value
def concatenate(parts): return [item for part in parts for item in part]
def zeros(count, dtype): return ["silence", count, dtype]
)");
  // A line with "unspoken" in its text writes no file and raises nothing, so the script can end
  // well with a segment missing.
  files::write_whole(folder / "soundfile.py", R"(
import json
def write(path, audio, rate):
    if "unspoken" not in audio[0]:
        open(path, "w", encoding="utf-8").write(json.dumps({"audio": audio, "rate": rate}))
)");
  // Empty text yields no result at all, which leaves it to the script to write something for such
  // a line.
  files::write_whole(folder / "kokoro/__init__.py", R"(
class Result:
    def __init__(self, audio): self.audio = audio
class KPipeline:
    def __init__(self, lang_code, repo_id): self.code = lang_code
    def __call__(self, text, voice):
        if text: yield Result([text, voice, self.code])
)");
}

/// The desk's own environment of an engine, whose Python is the machine's with those packages.
void make_environment(const fs::path& data_dir, std::string_view engine) {
  const auto packages = test::sandbox() / "packages";
  install_python_packages(packages);
  const auto python = environment(data_dir, engine) / "bin/python";
  files::make_folders(python.parent_path());
  // PYTHONPATH comes before the installed packages in Python's search, so these win even on a
  // machine that has the real ones.
  files::write_whole(
      python,
      fmt::format("#!/bin/sh\nPYTHONPATH={} exec /usr/bin/python3 \"$@\"\n", packages.string()),
      files::executable);
}

class Render : public testing::Test {
 protected:
  // The sandbox's programs are found first; the system folders stay because the scripts need tools
  // such as cat.
  Render() { test::set_env("PATH", (test::sandbox() / "bin").string() + ":/usr/bin:/bin"); }

  void run(std::string_view engine, const Voices& voices,
           const std::vector<ScriptLine>& lines = dialogue) {
    render(data_dir, engine, voices, lines, folder, feed, {});
  }
  std::string failure(std::string_view engine, const Voices& voices,
                      const std::vector<ScriptLine>& lines = dialogue) {
    return test::error_of([&] { run(engine, voices, lines); });
  }
  std::vector<std::string> said() const { return said_.copy(); }

  const fs::path data_dir = test::sandbox() / "data";
  const fs::path folder = data_dir / "audio/study-1";
  // Declared before the feed, whose callback writes to it, so it is destroyed after the feed.
  Guarded<std::vector<std::string>> said_;
  const execution_log::Feed feed{[this](auto line) { said_.lock()->push_back(line.line); }};
};

TEST_F(Render, PiperVoicesEachLineWithItsHostsVoiceInAFolderOfOnlyTheseSegments) {
  test::install_piper();
  test::place_piper_voice(voices_dir(data_dir), "en_US-amy-medium");
  test::place_piper_voice(voices_dir(data_dir), "en_US-joe-medium");
  files::make_folders(folder);
  // Index 7 lies beyond the three new lines, so no new segment would overwrite it: it has to be
  // deleted. Files not named like a segment are left alone.
  files::write_whole(folder / "seg_007.wav", "from an older dialogue");
  files::write_whole(folder / "notes.txt", "not a segment");

  run("piper", {"en_US-amy-medium", "en_US-joe-medium"});
  EXPECT_THAT(files::names_in(folder),
              ElementsAre("notes.txt", "seg_000.wav", "seg_001.wav", "seg_002.wav"));
  EXPECT_THAT(files::read(folder / "seg_001.wav"), StartsWith("RIFF"));
  // One call for each line, with the speakers' voices in turn: teacher, student, teacher.
  EXPECT_THAT(
      text::lines(text::trim(files::read(test::home() / "piper-calls"))),
      ElementsAre(testing::EndsWith("amy-medium.onnx"), testing::EndsWith("joe-medium.onnx"),
                  testing::EndsWith("amy-medium.onnx")));
  EXPECT_THAT(said(), ElementsAre("voiced 3 of 3 lines"));
}

TEST_F(Render, WhatStopsARender) {
  test::place_piper_voice(voices_dir(data_dir), "en_US-amy-medium");
  // The engine is checked before the voice: a voice is missing here as well, but the message is
  // about Piper.
  EXPECT_EQ(failure("piper", {"en_US-amy-medium", ""}), "Piper is not on this machine.");
  EXPECT_EQ(failure("kokoro", {}), "Kokoro is not on this machine.");
  EXPECT_EQ(failure("vibevoice", {}), "VibeVoice is not on this machine.");
  EXPECT_EQ(failure("system", {}), "the system voice is read by the interface, not rendered");
  EXPECT_EQ(failure("Piper", {}), "unknown engine Piper");
  EXPECT_TRUE(files::exists(folder));

  // From here on Piper is present, and the voices decide.
  const auto piper = test::install_piper();
  EXPECT_EQ(failure("piper", {}), "no voice chosen");
  EXPECT_EQ(failure("piper", {"en_US-ryan-high", ""}),
            "the voice en_US-ryan-high is not downloaded");
  // The student's voice is checked too. An id that is a path is refused as unknown, not reported
  // as a voice still to be downloaded.
  EXPECT_EQ(failure("piper", {"en_US-amy-medium", "../../elsewhere"}),
            "unknown voice ../../elsewhere");

  test::install_script("piper", "echo 'usage: --model'; cat >/dev/null; echo no model >&2; exit 3");
  EXPECT_EQ(failure("piper", {"en_US-amy-medium", ""}),
            "line 1 did not render: agent exited with status 3: no model");
  // A good exit status isn't enough: without a segment the line has failed, and there is no output
  // to quote.
  test::install_script("piper", "echo 'usage: --model'; cat >/dev/null");
  EXPECT_EQ(failure("piper", {"en_US-amy-medium", ""}), "line 1 did not render");
}

TEST_F(Render, AnEngineThatLeavesALineUnvoicedIsCaughtEvenOverAnOlderSegment) {
  // Piper exits well but writes nothing for the second line.
  test::install_script("piper", R"(
    [ "$1" = --help ] && { echo --model; exit 0; }
    text=$(cat); case "$text" in *breaks*) exit 0 ;; esac
    printf RIFF >"$4")");
  test::place_piper_voice(voices_dir(data_dir), "en_US-amy-medium");
  files::make_folders(folder);
  files::write_whole(folder / "seg_001.wav", "RIFF from yesterday");
  EXPECT_EQ(failure("piper", {"en_US-amy-medium", ""}), "line 2 did not render");
  // Rendering stops at the line that failed, so seg_002 was never made.
  EXPECT_THAT(files::names_in(folder), ElementsAre("seg_000.wav"));
}

TEST_F(Render, TheKokoroScriptGetsEveryLineExactlyAndWritesEachSegment) {
  make_environment(data_dir, "kokoro");
  // Quotes, a backslash, a line break and characters beyond ASCII would each be changed or break
  // the script if the text were pasted into it unescaped.
  const std::vector<ScriptLine> awkward{{"teacher", "Quotes \" and \\ back\nslashes, ü and 😀", {}},
                                        {"student", "British?", {}},
                                        {"student", "", {}}};
  // The teacher has no voice of their own and gets the student's. The language code "b" is the
  // first letter of bf_emma.
  run("kokoro", {"", "bf_emma"}, awkward);
  EXPECT_EQ(json::read<Json>(files::read(folder / "seg_000.wav")),
            (Json{{"audio", {"Quotes \" and \\ back\nslashes, ü and 😀", "bf_emma", "b"}},
                  {"rate", 24000}}));
  EXPECT_EQ(json::read<Json>(files::read(folder / "seg_001.wav"))["audio"],
            (Json{"British?", "bf_emma", "b"}));
  // An empty line becomes 2400 samples of silence, a tenth of a second at 24000 a second, so that
  // it has its segment like the others.
  EXPECT_EQ(json::read<Json>(files::read(folder / "seg_002.wav"))["audio"],
            (Json{"silence", 2400, "float32"}));
  EXPECT_TRUE(files::exists(folder / "render.py"));
  EXPECT_THAT(said(), ElementsAre("voiced 1 of 3", "voiced 2 of 3", "voiced 3 of 3"));
}

TEST_F(Render, AScriptThatSucceedsWithoutEverySegmentFails) {
  make_environment(data_dir, "kokoro");
  // The script itself exits well; the error comes from counting the segments afterwards.
  EXPECT_EQ(
      failure("kokoro", {"af_heart", ""}, {{"teacher", "said", {}}, {"student", "unspoken", {}}}),
      "1 of 2 lines did not render");
  EXPECT_NO_THROW(run("kokoro", {}, {}));
  // With neither voice chosen the script falls back on af_heart, and so on the language code "a".
  run("kokoro", {}, {{"teacher", "no voice at all", {}}});
  EXPECT_EQ(json::read<Json>(files::read(folder / "seg_000.wav"))["audio"],
            (Json{"no voice at all", "af_heart", "a"}));
}

TEST_F(Render, VibeVoiceOnPyTorchWantsItsPresetsBeforeAnyScriptIsWritten) {
  // The environment is there but no preset is, so what fails is the voice and not the engine.
  make_environment(data_dir, "vibevoice");
  EXPECT_EQ(failure("vibevoice", {"en-Carter_man", ""}),
            "the VibeVoice voice en-Carter_man is not on this machine; install VibeVoice again to "
            "fetch the presets");
  EXPECT_FALSE(files::exists(folder / "render.py"));
}

TEST_F(Render, APreviewIsMadeOnceAndNeverLeftCutOff) {
  test::install_piper();
  test::place_piper_voice(voices_dir(data_dir), "en_US-amy-medium");
  const auto expected = data_dir / "audio/preview/piper/en_US-amy-medium/seg_000.wav";
  EXPECT_EQ(preview(data_dir, "piper", "en_US-amy-medium", feed, {}), expected.string());
  EXPECT_EQ(preview(data_dir, "piper", "en_US-amy-medium", feed, {}), expected.string());
  // Each call of Piper logs one line, so a trimmed log without a line break means a single call
  // for both previews.
  EXPECT_EQ(text::trim(files::read(test::home() / "piper-calls")).find('\n'), std::string::npos)
      << "rendered once";

  // Writes its segment and then fails, so a cut-off file exists at the moment of the error.
  test::install_script("piper", "echo --model; printf RIFF >\"$4\"; exit 1");
  test::place_piper_voice(voices_dir(data_dir), "en_US-joe-medium");
  EXPECT_THAT(test::error_of([&] { preview(data_dir, "piper", "en_US-joe-medium", feed, {}); }),
              StartsWith("line 1 did not render"));
  EXPECT_THAT(files::names_in(data_dir / "audio/preview/piper"),
              ElementsAre("en_US-amy-medium", "en_US-joe-medium"));
  // The voice's folder may stay, but empty: a segment left in it could be taken for a finished
  // preview next time.
  EXPECT_THAT(files::names_in(data_dir / "audio/preview/piper/en_US-joe-medium"), ElementsAre());
  EXPECT_EQ(test::error_of([&] { preview(data_dir, "piper", "..", feed, {}); }),
            "There is no voice .. of piper to hear.");
  EXPECT_EQ(test::error_of([&] { preview(data_dir, "system", "Samantha", feed, {}); }),
            "the system voice is read by the interface, not rendered");
  // Neither refused preview has made a folder, neither for ".." nor for the system voice.
  EXPECT_THAT(files::names_in(data_dir / "audio/preview"), ElementsAre("piper"));
}

TEST_F(Render, APreviewThatAKillCutOffDoesNotStandInTheWayOfTheNext) {
  test::install_piper();
  test::place_piper_voice(voices_dir(data_dir), "en_US-amy-medium");
  // What a render killed with the desk leaves: its working folder, with half a segment in it.
  const auto engine_folder = data_dir / "audio/preview/piper";
  files::make_folders(engine_folder / ".en_US-amy-medium.rendering");
  files::write_whole(engine_folder / ".en_US-amy-medium.rendering/seg_000.wav", "RIFF");

  const auto heard = preview(data_dir, "piper", "en_US-amy-medium", feed, {});
  EXPECT_EQ(heard, (engine_folder / "en_US-amy-medium/seg_000.wav").string());
  // The leftover held the four bytes of "RIFF", so a larger file shows that the line was rendered
  // anew.
  EXPECT_GT(fs::file_size(heard), 4u);
}

}  // namespace
}  // namespace reva::audio
