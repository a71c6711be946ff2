/*
 * Asks for the status of the engines and voices after filling a sandbox with Python scripts,
 * environments and voice files, and checks what is ready, what could be installed and what reason
 * is given. The desk's own environments come before anything on the machine, unless an install
 * left them unfinished. Status looks again at each call, so a test can change the disk between two
 * calls and compare the answers.
 */
#include "audio/status.hpp"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include "base/lists.hpp"
#include "support/sandbox.hpp"
#include "system/processes/programs.hpp"

namespace reva::audio {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::Field;
using testing::Pair;

/// A Python of that minor version that can import the named modules.
void install_python(std::string_view name, int minor, std::string_view modules = "") {
  // Answers the two questions put to a Python: its version, as "3 12", and whether a module can be
  // found, by exit status. A module matches only with its double quotes around it, and one match
  // is enough for success.
  test::install_script(name, fmt::format(R"(
    case "$*" in
      *version_info*) echo 3 {} ;;
      *find_spec*) for module in {}; do case "$*" in *"\"$module\""*) exit 0 ;; esac; done; exit 1 ;;
    esac)",
                                         minor, modules.empty() ? "none" : modules));
}

// This Python does nothing but fail, so an engine that is ready through it was recognised by its
// file alone.
fs::path make_environment(const fs::path& data_dir, std::string_view engine) {
  const auto python = environment(data_dir, engine) / "bin/python";
  files::make_folders(python.parent_path());
  files::write_whole(python, "#!/bin/sh\nexit 1\n", files::executable);
  return python;
}

// With `whole` false the model lacks its configuration, as after half a download.
void place_voice(const fs::path& folder, std::string_view id, bool whole = true) {
  files::make_folders(folder);
  files::write_whole(folder / fmt::format("{}.onnx", id), "model");
  if (whole) files::write_whole(folder / fmt::format("{}.onnx.json", id), "{}");
}

class Status : public testing::Test {
 protected:
  // A ready engine is shown by where it comes from and its path, as in "desk /…/bin/python", any
  // other by its reason. The order is that of the status: system, piper, kokoro, vibevoice.
  std::vector<std::pair<std::string, std::string>> engines() {
    return lists::map(audio::status(data_dir).engines, [](const EngineStatus& engine) {
      return std::pair{engine.id, engine.ready ? engine.source + " " + engine.via : engine.why};
    });
  }

  std::vector<std::string> installed(std::string_view engine) {
    std::vector<std::string> ids;
    for (const auto& voice : audio::status(data_dir).voices) {
      if (voice.engine == engine && voice.installed) ids.push_back(voice.id);
    }
    return ids;
  }

  const fs::path data_dir = test::sandbox() / "data";
};

TEST_F(Status, NothingFoundWithAUsablePythonOffersEveryEngine) {
  install_python("python3", 12);
  const auto found = audio::status(data_dir);
  EXPECT_EQ(found.engines.size(), 4U);
  EXPECT_THAT(found.engines[0], Field(&EngineStatus::why, testing::StartsWith("The voices this")));
  // The first engine is the system voice, which has nothing to install, so the loop leaves it out.
  for (const auto& engine : std::span{found.engines}.subspan(1)) {
    EXPECT_FALSE(engine.ready) << engine.id;
    EXPECT_TRUE(engine.installable) << engine.id;
    EXPECT_EQ(engine.source + engine.via, "") << engine.id;
  }
  // Only the first 41 characters are compared, which is why the text ends inside a word.
  EXPECT_EQ(found.engines[1].why.substr(0, 41), "A neural voice that runs on this processo");
  // Voices are listed whether or not they are installed; here none is.
  EXPECT_EQ(found.voices.size(), 31U);
  EXPECT_THAT(found.python, testing::Optional(testing::EndsWith("python3")));
  EXPECT_EQ(found.python_install, std::nullopt);
}

TEST_F(Status, OnlyATooNewPythonAndNoUvInstallNothing) {
  // One minor version above the range 3.10 to 3.13. Such a Python is still reported as found, yet
  // advice on installing one is given beside it.
  install_python("python3", 14);
  const auto found = audio::status(data_dir);
  EXPECT_TRUE(found.python);
  EXPECT_TRUE(found.python_install);
  for (const auto& engine : std::span{found.engines}.subspan(1)) {
    EXPECT_FALSE(engine.installable);
    EXPECT_THAT(engine.why, testing::StartsWith("Needs uv or Python 3.10 to 3.13."));
  }
}

TEST_F(Status, TheDesksOwnEnvironmentsWinAndAreFoundWithoutAskingAnyPython) {
  // This Python would answer that it has every engine, and it is never asked.
  install_python("python3", 12, "piper kokoro vibevoice");
  // The machine's Piper would count as well, so the test shows which one is preferred and not just
  // which one exists.
  test::install_script("piper", "echo '  -m MODEL, --model MODEL'");
  const auto piper = make_environment(data_dir, "piper");
  const auto kokoro = make_environment(data_dir, "kokoro");
  const auto vibevoice = make_environment(data_dir, "vibevoice");
  EXPECT_THAT(engines(),
              ElementsAre(Pair("system", testing::_), Pair("piper", "desk " + piper.string()),
                          Pair("kokoro", "desk " + kokoro.string()),
                          Pair("vibevoice", "desk " + vibevoice.string())));
  EXPECT_EQ(audio::status(data_dir).engines[1].why,
            fmt::format("Installed by the desk at {}.", piper.string()));
}

TEST_F(Status, AnEnvironmentThatAnInstallDidNotFinishDoesNotHideOneFoundOnTheMachine) {
  install_python("python3", 12, "kokoro");
  make_environment(data_dir, "kokoro");
  // The mark counts by being there; the file is empty.
  files::write_whole(unfinished_mark(data_dir, "kokoro"), "");
  const auto python = process::resolve("python3").value();
  // The desk's environment is passed over and the search goes on to the machine, where this Python
  // says it has kokoro.
  EXPECT_THAT(engines()[2], Pair("kokoro", "found " + python));
  EXPECT_EQ(audio::status(data_dir).engines[2].why,
            fmt::format("Found on this machine: {}.", python));
}

TEST_F(Status, APiperProgramCountsOnlyWhenItSpeaks) {
  install_python("python3", 12);
  // Another program that goes by the same name: its help has no --model, so it isn't taken for the
  // voice engine.
  const auto mouse = test::install_script("piper", "echo 'Usage: piper [OPTION…]'");
  EXPECT_FALSE(audio::status(data_dir).engines[1].ready);
  test::install_script("piper", "echo 'usage: piper [-h] -m MODEL ... --model MODEL'");
  EXPECT_THAT(engines()[1], Pair("piper", "found " + mouse.string()));
}

TEST_F(Status, TheMlxEnvironmentServesKokoroAndVibeVoiceWithEveryVoice) {
  install_python("python3", 12);
  const auto mlx = make_environment(data_dir, "mlx");
  const auto found = audio::status(data_dir);
  EXPECT_EQ(found.engines[2].via, mlx.string());
  EXPECT_EQ(found.engines[3].via, mlx.string());
  // No preset file was placed, and still all ten voices count: with mlx they don't depend on the
  // presets that the PyTorch environment needs.
  EXPECT_EQ(installed("vibevoice").size(), 10U);
  EXPECT_EQ(installed("kokoro").size(), 10U);
}

TEST_F(Status, VibeVoiceOnPyTorchHasTheVoicesWhosePresetsAreThere) {
  install_python("python3", 12);
  make_environment(data_dir, "vibevoice");
  EXPECT_THAT(installed("vibevoice"), ElementsAre());
  files::make_folders(vibevoice_voices_dir(data_dir));
  // Each preset makes its own voice available, so one file gives one voice and not the whole
  // engine's ten.
  files::write_whole(vibevoice_preset(data_dir, "en-Mike_man"), "preset");
  EXPECT_THAT(installed("vibevoice"), ElementsAre("en-Mike_man"));
}

TEST_F(Status, APiperVoiceNeedsBothItsFilesInAnyOfItsFolders) {
  install_python("python3", 12);
  // The model alone, so this voice must be absent from the list below.
  place_voice(voices_dir(data_dir), "en_US-amy-medium", false);
  place_voice(test::home() / ".cache/piper", "en_US-joe-medium");
  place_voice(test::sandbox() / "elsewhere", "en_GB-alan-medium");
  // The third place searched, after the desk's own folder and the cache in the home folder.
  test::set_env("VELLACORD_PIPER_VOICES", (test::sandbox() / "elsewhere").string());
  // A pipe in the place of a model is no voice: the engine would wait on it for ever.
  place_voice(voices_dir(data_dir), "en_US-ryan-high");
  // mkfifo fails when the name is already taken, so the regular file has to go first. The
  // configuration stays, which leaves the pipe as the one reason to refuse this voice.
  fs::remove(voices_dir(data_dir) / "en_US-ryan-high.onnx");
  ASSERT_EQ(::mkfifo((voices_dir(data_dir) / "en_US-ryan-high.onnx").c_str(), 0600), 0);
  EXPECT_THAT(installed("piper"), ElementsAre("en_US-joe-medium", "en_GB-alan-medium"));
  EXPECT_EQ(piper_voice_path(data_dir, "en_US-joe-medium"),
            test::home() / ".cache/piper/en_US-joe-medium.onnx");
}

}  // namespace
}  // namespace reva::audio
