/*
 * Installs and removes engines and voices in a sandboxed data folder, with shell scripts in the
 * place of uv and Python and a loopback server in the place of the download hosts. A test
 * publishes files by path, calls engine() or voice(), and compares the returned step names, while
 * last_steps keeps the steps with their outputs. FAIL_AT and HANG_AT reach the scripts through the
 * environment and choose the command that fails or hangs. Whether an engine counts is asked of
 * discovery, apart from what the steps say.
 */
#include "audio/install.hpp"

#include <gmock/gmock.h>

#include "audio/discovery.hpp"
#include "audio/engine_use.hpp"
#include "base/crypto.hpp"
#include "base/error.hpp"
#include "base/guarded.hpp"
#include "base/lists.hpp"
#include "support/loopback.hpp"
#include "support/sandbox.hpp"
#include "support/voices.hpp"

namespace reva::audio {
namespace {

using test::Loopback;
using testing::ElementsAre;
using testing::HasSubstr;

/// uv, and the Python that it puts in an environment: that one fails whatever `FAIL_AT` names,
/// and stops for good at whatever `HANG_AT` names.
void install_uv() {
  // The fourth argument of `uv venv` has to be the environment's folder, and `$0.python` is the
  // script installed next, so both must lie in one folder. A pip call is logged before it can
  // fail, so tests can wait for it or read its arguments. An empty FAIL_AT, unlike an unset one,
  // would match every call.
  test::install_script("uv", R"(
    case "$1" in
      venv) mkdir -p "$4/bin"; cp "$0.python" "$4/bin/python" ;;
      pip) echo "$*" >>"$HOME/uv-calls"
           case "$*" in *"${FAIL_AT-nothing}"*) echo "no such package" >&2; exit 1 ;; esac ;;
    esac)");
  // The last branch echoes what stands between `print('` and the next quote in the second
  // argument: `import kokoro; print('kokoro ok')` answers `kokoro ok`.
  test::install_script("uv.python", R"(
    case "$*" in
      *"${FAIL_AT-nothing}"*) echo "ImportError: nothing here" >&2; exit 1 ;;
      *"${HANG_AT-nothing}"*) sleep 600 ;;
      *print*) echo "${2#*print(\'}" | cut -d"'" -f1 ;;
    esac)");
}

class Install : public testing::Test {
 protected:
  // Members are built before this body runs, so the server already has its origin here.
  Install() {
    test::set_env("VELLACORD_GITHUB_ORIGIN", hosting.origin());
    test::set_env("VELLACORD_GITHUB_FILES_ORIGIN", hosting.origin());
    test::set_env("VELLACORD_VOICE_HUB_ORIGIN", hosting.origin());
    install_uv();
  }

  // A failed step is a result, returned as "Installing piper-tts failed"; a refusal or a stop is
  // an exception. After an exception last_steps still holds the run before, because it is set only
  // once the work has returned.
  std::vector<std::string> steps_of(const std::function<void(pyenv::Installer&)>& work) {
    pyenv::Installer installer{{}, quitting.get_token()};
    work(installer);
    last_steps = installer.steps();
    return lists::map(installer.steps(), [](const pyenv::Step& step) {
      return step.step + (step.ok ? "" : " failed");
    });
  }
  std::vector<std::string> engine(std::string_view id) {
    return steps_of([&](auto& installer) { install_engine(installer, data_dir, id, pins); });
  }
  std::vector<std::string> voice(std::string_view id) {
    return steps_of([&](auto& installer) { install_voice(installer, data_dir, id); });
  }
  bool found(std::string_view id) { return discover(data_dir).of(id).has_value(); }
  std::vector<std::string> paths() {
    return lists::map(hosting.requests(), [](const auto& request) { return request.path; });
  }

  const fs::path data_dir = test::sandbox() / "data";
  research::Pins pins;
  // A stop can't be taken back, so after request_stop() every later install of the same test would
  // get a stopped token.
  std::stop_source quitting;
  std::vector<pyenv::Step> last_steps;
  /// What the hosting serves, by path. The tests change it while the server runs.
  Guarded<std::map<std::string, std::string>> published;
  // Declared after `published`, which its handler reads: members are destroyed in reverse order,
  // so the server goes first.
  const Loopback hosting{[this](const Loopback::Request& request) {
    // Held until the reply is built, since `file` points into the map that a test may be changing.
    const auto files = published.lock();
    const auto file = files->find(request.path);
    return file == files->end() ? Loopback::Reply{404, "Not Found"}
                                : Loopback::Reply{200, file->second};
  }};
};

TEST_F(Install, AnEngineIsMadeInItsOwnEnvironmentAndCountsOnlyOnceItImports) {
  EXPECT_THAT(engine("kokoro"),
              ElementsAre("Creating an isolated Python 3.12", "Installing kokoro and soundfile",
                          "Checking it imports", "Installed"));
  EXPECT_EQ(last_steps[2].output, "kokoro ok");
  EXPECT_EQ(last_steps[3].output, environment(data_dir, "kokoro").string());
  EXPECT_TRUE(found("kokoro"));
  // The mark has to be gone at the end: discovery passes over an environment that still carries
  // it.
  EXPECT_FALSE(files::exists(unfinished_mark(data_dir, "kokoro")));

  // This matches the arguments of pip, not those of venv, so the environment exists by the time
  // the package fails, and the import check is never reached.
  test::set_env("FAIL_AT", "piper-tts");
  EXPECT_THAT(engine("piper"),
              ElementsAre("Creating an isolated Python 3.12", "Installing piper-tts failed"));
  EXPECT_EQ(last_steps.back().output,
            "uv pip could not install piper-tts, which it downloads from the internet: check the "
            "connection, then try again. It said: no such package");
  // A Python in the folder is therefore no proof of an installed engine.
  EXPECT_TRUE(files::exists(environment(data_dir, "piper") / "bin/python"));
  EXPECT_FALSE(found("piper")) << "an environment without its package is no engine";
}

TEST_F(Install, AnInstallThatIsStoppedHalfWayLeavesNothingThatCountsAsInstalled) {
  test::set_env("HANG_AT", "import piper");
  // The log appears when pip runs, shortly before the import check that hangs. The further 200 ms
  // let that check start, so that the stop meets a running child instead of the gap between two
  // steps.
  const std::jthread quit{[&] {
    EXPECT_TRUE(test::eventually([&] { return files::exists(test::home() / "uv-calls"); }));
    std::this_thread::sleep_for(std::chrono::milliseconds{200});
    quitting.request_stop();
  }};
  EXPECT_THROW(engine("piper"), Stopped);
  EXPECT_FALSE(found("piper"));
  // The mark outlives the stop, and it is what keeps the half-made environment from counting.
  EXPECT_TRUE(files::exists(unfinished_mark(data_dir, "piper")));
}

TEST_F(Install, WhatIsNotAnEngineIsRefused) {
  EXPECT_EQ(test::error_of([&] { engine("system"); }), "The system voice needs nothing installed.");
  // Ids match exactly, capitals included. "mlx" names an environment's folder but no engine, and
  // the empty id leaves the message ending in a blank.
  for (const auto* id : {"mlx", "Piper", ""}) {
    EXPECT_EQ(test::error_of([&] { engine(id); }), fmt::format("unknown engine {}", id));
  }
}

TEST_F(Install, VibeVoiceIsInstalledOnlyFromThePinnedSource) {
  EXPECT_THAT(engine("vibevoice"),
              ElementsAre("Creating an isolated Python 3.12",
                          "Installing PyTorch for the processor", "Installing VibeVoice failed"));
  EXPECT_EQ(last_steps.back().output,
            "no commit of VibeVoice is pinned for this build of the desk");
  // Without a pin the install fails before it asks the host for anything.
  EXPECT_TRUE(paths().empty());

  pins.vibevoice_commit = "c0ffee";
  // The hash is that of the text "the pinned source", so "another source" arrives with status 200
  // and is still refused.
  pins.vibevoice_zip_sha256 = crypto::sha256_hex("the pinned source");
  (*published.lock())["/microsoft/VibeVoice/archive/c0ffee.zip"] = "another source";
  EXPECT_THAT(engine("vibevoice").back(), "Installing VibeVoice failed");
  EXPECT_THAT(last_steps.back().output, HasSubstr("its SHA-256 differs"));

  (*published.lock())["/microsoft/VibeVoice/archive/c0ffee.zip"] = "the pinned source";
  // Three presets are served and en-Mike_man is not, so the last step fails there, with the three
  // already on disk.
  for (const auto* id : {"en-Carter_man", "en-Davis_man", "en-Frank_man"}) {
    (*published.lock())[fmt::format("/microsoft/VibeVoice/c0ffee/demo/voices/streaming_model/{}.pt",
                                    id)] = "preset";
  }
  EXPECT_THAT(
      engine("vibevoice"),
      ElementsAre("Creating an isolated Python 3.12", "Installing PyTorch for the processor",
                  "Installing VibeVoice", "Checking it imports", "Fetching the voices failed"));
  EXPECT_THAT(files::read(test::home() / "uv-calls"), HasSubstr("VibeVoice-c0ffee.zip soundfile"));
  EXPECT_EQ(last_steps.back().output,
            fmt::format("{}/microsoft/VibeVoice/c0ffee/demo/voices/streaming_model/en-Mike_man.pt "
                        "answered 404 Not Found",
                        hosting.origin()));
  // Presets are fetched after the import check, so their failure doesn't undo the engine.
  EXPECT_TRUE(found("vibevoice")) << "the engine imports, though some voices are missing";
  EXPECT_THAT(files::names_in(vibevoice_voices_dir(data_dir)),
              ElementsAre("en-Carter_man.pt", "en-Davis_man.pt", "en-Frank_man.pt"));

  for (const auto& voice : voices()) {
    (*published.lock())[fmt::format("/microsoft/VibeVoice/c0ffee/demo/voices/streaming_model/{}.pt",
                                    voice.id)] = "preset";
  }
  // The earlier installs are in the request list too, so only the growth counts. Of ten presets
  // three are on disk: 10 - 3 = 7 are fetched, plus the source, which is downloaded again.
  const auto before = hosting.requests().size();
  EXPECT_EQ(engine("vibevoice").back(), "Installed");
  EXPECT_EQ(hosting.requests().size() - before, 1 + 7U) << "the source, and the missing presets";
}

TEST_F(Install, APiperVoiceIsDownloadedWholeOrNotAtAll) {
  // The path is made from the id: it_IT-riccardo-x_low gives the language `it`, then the locale,
  // the name and the quality.
  const std::string base = "/rhasspy/piper-voices/resolve/v1.0.0/it/it_IT/riccardo/x_low/";
  (*published.lock())[base + "it_IT-riccardo-x_low.onnx.json"] = "{}";
  // The configuration is served but the model is not. The folder must end up empty, or half a
  // voice would stay behind.
  EXPECT_THAT(voice("it_IT-riccardo-x_low"), ElementsAre("Downloading the voice failed"));
  EXPECT_THAT(files::names_in(voices_dir(data_dir)), testing::IsEmpty());

  (*published.lock())[base + "it_IT-riccardo-x_low.onnx"] = "model";
  EXPECT_THAT(voice("it_IT-riccardo-x_low"),
              ElementsAre("Downloading the voice it_IT-riccardo-x_low", "Voice ready"));
  // Configuration first, then model, for the failed try and again for the good one: nothing of the
  // first try is reused.
  EXPECT_THAT(
      paths(),
      ElementsAre(base + "it_IT-riccardo-x_low.onnx.json", base + "it_IT-riccardo-x_low.onnx",
                  base + "it_IT-riccardo-x_low.onnx.json", base + "it_IT-riccardo-x_low.onnx"));
  EXPECT_TRUE(piper_voice_path(data_dir, "it_IT-riccardo-x_low"));

  pyenv::Installer installer{{}, {}};
  // The name itself holds an underscore, so the id is split at its hyphens and only the locale at
  // its underscore. Nothing is published here, so the first request, for the configuration, is
  // also the last.
  EXPECT_FALSE(download_piper_voice(installer, data_dir / "elsewhere", "en_GB-jenny_dioco-medium"));
  EXPECT_EQ(hosting.requests().back().path,
            "/rhasspy/piper-voices/resolve/v1.0.0/en/en_GB/jenny_dioco/medium/"
            "en_GB-jenny_dioco-medium.onnx.json");
}

TEST_F(Install, WithTheDesksPiperItsOwnToolDownloadsTheVoice) {
  const auto python = environment(data_dir, "piper") / "bin/python";
  files::make_folders(python.parent_path());
  // Called as `-m piper.download_voices --download-dir FOLDER ID`, so `$4` is the folder and `$5`
  // the voice. The hosting serves no such voice, so a download from there would fail.
  files::write_whole(python, R"(#!/bin/sh
echo "$*" >"$HOME/download-call"; touch "$4/$5.onnx" "$4/$5.onnx.json")",
                     files::executable);
  EXPECT_THAT(voice("en_US-lessac-medium"),
              ElementsAre("Downloading the voice Lessac (63 MB)", "Voice ready"));
  EXPECT_EQ(files::read(test::home() / "download-call"),
            fmt::format("-m piper.download_voices --download-dir {} en_US-lessac-medium\n",
                        voices_dir(data_dir).string()));
}

TEST_F(Install, WhatIsNotAPiperVoiceIsRefused) {
  EXPECT_EQ(test::error_of([&] { voice("af_heart"); }),
            "Only Piper voices are downloaded one at a time; the others come with their model.");
  EXPECT_EQ(test::error_of([&] { voice("en_US-nobody"); }), "unknown voice en_US-nobody");
}

TEST_F(Install, AnEngineStaysWhileAVoicingUsesAnyOfItsFolders) {
  for (const auto* name : {"kokoro", "mlx"}) files::make_folders(environment(data_dir, name));
  {
    // VibeVoice runs from the folder that Kokoro shares with it.
    const Voicing voicing{data_dir, "vibevoice"};
    EXPECT_THAT(
        test::error_of([&] { remove_engine(data_dir, "kokoro"); }),
        testing::StartsWith("Kokoro can't be removed now: a lesson or a video is being voiced"));
    EXPECT_TRUE(files::exists(environment(data_dir, "kokoro")));
  }
  {
    // The exclusion works both ways: while a removal is held, a new voicing of that engine throws
    // from its constructor.
    const Removal removing{data_dir, "piper"};
    EXPECT_EQ(test::error_of([&] {
                const Voicing voicing{data_dir, "piper"};
              }),
              "Piper is being removed, so nothing is voiced with it.");
  }
  // Both guards ended with their blocks, so the same removal now succeeds, and it takes the shared
  // mlx folder along.
  remove_engine(data_dir, "kokoro");
  EXPECT_FALSE(files::exists(environment(data_dir, "mlx")));
}

TEST_F(Install, RemovingAnEngineTakesItsEnvironmentsAndKeepsTheVoices) {
  for (const auto* name : {"kokoro", "mlx", "piper"}) {
    files::make_folders(environment(data_dir, name) / "bin");
  }
  test::place_piper_voice(voices_dir(data_dir), "en_US-amy-medium");
  remove_engine(data_dir, "kokoro");
  EXPECT_THAT(files::names_in(data_dir), ElementsAre("piper-venv", "voices"));
  // Neither of its folders is there any more, and that is no error.
  remove_engine(data_dir, "vibevoice");
  EXPECT_EQ(test::error_of([&] { remove_engine(data_dir, "system"); }),
            "nothing to remove for that engine");

  // Leaves only the configuration, which remove_voice has to clear away even without its model.
  files::remove(voices_dir(data_dir) / "en_US-amy-medium.onnx");
  remove_voice(data_dir, "en_US-amy-medium");
  // Joined to the voices folder, this id would lead to Piper's environment, which must survive.
  remove_voice(data_dir, "../piper-venv");
  // No file has a name this long, so there is none to remove.
  remove_voice(data_dir, std::string(300, 'v'));
  EXPECT_THAT(files::names_in(voices_dir(data_dir)), ElementsAre());
  EXPECT_TRUE(files::exists(environment(data_dir, "piper")));
}

}  // namespace
}  // namespace reva::audio
