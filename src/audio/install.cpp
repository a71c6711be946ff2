/*
 * Installs and removes the speech engines and the Piper voices of the desk's data folder. An
 * engine install sets the unfinished mark, builds the environment, installs the packages, checks
 * that they import and only then takes the mark away, which is what lets `discover` use the
 * environment. A voice install uses Piper's own download tool where it can and otherwise fetches
 * the two files itself. Steps and their failures are reported through the `Installer`, while wrong
 * arguments are thrown as `Refusal`.
 */
#include "audio/install.hpp"

#include "audio/catalog.hpp"
#include "audio/discovery.hpp"
#include "audio/engine_use.hpp"
#include "audio/record.hpp"
#include "base/crypto.hpp"
#include "base/error.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "research/pyenv/environment.hpp"
#include "system/services.hpp"

namespace reva::audio {
namespace {

// `check` is Python source run with `-c` in the new environment. VibeVoice lists no packages, as
// it is installed from a pinned source archive by a path of its own.
struct Recipe {
  std::string_view engine;
  std::vector<std::string> packages;
  std::string_view check;
};

/// The folder that VibeVoice's source is fetched into, in the data folder.
constexpr std::string_view vibevoice_download = ".vibevoice-source";

const Recipe recipes[] = {
    {"piper", {"piper-tts"}, "import piper; print('piper ok')"},
    {"kokoro", {"kokoro", "soundfile"}, "import kokoro, soundfile; print('kokoro ok')"},
    {"vibevoice",
     {},
     "import vibevoice, transformers, torch, soundfile; print('vibevoice ok', torch.__version__)"},
};

const Recipe& recipe_of(std::string_view engine) {
  if (engine == "system") throw Refusal("The system voice needs nothing installed.");
  const auto* recipe = lists::find(recipes, engine, &Recipe::engine);
  if (!recipe) throw Refusal("unknown engine {}", text::quoted(engine));
  return *recipe;
}

bool imports(pyenv::Installer& installer, const fs::path& python, std::string_view check) {
  return installer.run("Checking it imports", {python, {"-c", std::string{check}}});
}

/// The package archive of the pinned commit, checked, in `folder`.
fs::path fetch_vibevoice_source(const pyenv::Installer& installer, const fs::path& folder,
                                const research::Pins& pins) {
  if (pins.vibevoice_commit.empty() || pins.vibevoice_zip_sha256.empty()) {
    throw Refusal("no commit of VibeVoice is pinned for this build of the desk");
  }
  const auto url = fmt::format("{}/microsoft/VibeVoice/archive/{}.zip", services::github.origin(),
                               pins.vibevoice_commit);
  const auto archive = installer.download(url);
  // Compared before the archive is written, so pip is never handed a file whose hash differs from
  // the pin.
  if (crypto::sha256_hex(archive) != pins.vibevoice_zip_sha256) {
    throw Refusal("{} is not the pinned source: its SHA-256 differs", url);
  }
  const auto file = folder / fmt::format("VibeVoice-{}.zip", pins.vibevoice_commit);
  files::write_whole(file, archive);
  return file;
}

bool fetch_presets(pyenv::Installer& installer, const fs::path& data_dir,
                   const research::Pins& pins) {
  const auto folder = vibevoice_voices_dir(data_dir);
  files::make_folders(folder);
  for (const auto& voice : voices()) {
    const auto preset = vibevoice_preset(data_dir, voice.id);
    // A preset already on the disk is skipped, so a repeated install fetches only those that are
    // missing.
    if (voice.engine != "vibevoice" || files::exists(preset)) continue;
    installer.say(fmt::format("fetching the voice {}", voice.label));
    std::string body;
    try {
      body = installer.download(
          fmt::format("{}/microsoft/VibeVoice/{}/demo/voices/streaming_model/{}.pt",
                      services::github_files.origin(), pins.vibevoice_commit, voice.id));
    } catch (const Stopped&) {
      // Passed on untouched, so that a stop is not reported as a failed step.
      throw;
    } catch (const std::exception& failure) {
      return installer.push("Fetching the voices", false, failure.what());
    }
    // Whole or not at all, so that a preset cut off by a quit is fetched again.
    files::write_whole(preset, body);
  }
  return installer.push("Fetching the voices", true, path_text(folder));
}

bool install_vibevoice_torch(pyenv::Installer& installer, const fs::path& data_dir,
                             const fs::path& python, const research::Pins& pins) {
  if (!pyenv::pip_install(installer, python, {"torch"}, "Installing PyTorch for the processor")) {
    return false;
  }
  const files::Scratch download{data_dir, crypto::identifier(vibevoice_download)};
  fs::path source;
  try {
    source = fetch_vibevoice_source(installer, download.path(), pins);
  } catch (const Stopped&) {
    throw;
  } catch (const std::exception& failure) {
    return installer.push("Installing VibeVoice", false, failure.what());
  }
  if (!pyenv::pip_install(installer, python, {source.string(), "soundfile"},
                          "Installing VibeVoice")) {
    return false;
  }
  if (!imports(installer, python, recipe_of("vibevoice").check)) return false;
  // The mark goes before the presets are fetched, so a failed preset leaves an engine that still
  // counts as installed. `voice_installed` looks for each preset separately, and those already
  // fetched stay usable.
  files::remove(unfinished_mark(data_dir, "vibevoice"));
  return fetch_presets(installer, data_dir, pins);
}

std::string piper_download_step(const Voice& voice) {
  return fmt::format("Downloading the voice {} ({} MB)", voice.label, voice.size_mb);
}

/// Piper's own download tool, when an interpreter that has Piper is at hand.
std::optional<fs::path> piper_python(const std::optional<FoundEngine>& piper) {
  if (!piper) return std::nullopt;
  if (piper->runtime == EngineRuntime::PiperModule) return piper->path;
  // For a Piper found as a program, the interpreter of the same environment usually lies next to
  // it: `venv/bin/piper` leads to `venv/bin/python`. Without one there, the caller downloads the
  // files itself.
  if (auto beside = piper->path.parent_path() / "python"; files::exists(beside)) return beside;
  return std::nullopt;
}

}  // namespace

void install_engine(pyenv::Installer& installer, const fs::path& data_dir, std::string_view engine,
                    const research::Pins& pins) {
  // Looked up first, so an engine without a recipe is refused before anything is written.
  const auto& recipe = recipe_of(engine);
  files::make_folders(data_dir);
  // Until the engine imports, the environment is not one to voice with.
  const auto mark = unfinished_mark(data_dir, engine);
  files::write_whole(mark, "");
  const auto folder = environment(data_dir, engine);
  const auto python = pyenv::create_venv(installer, folder);
  // This return and the failed steps below leave the mark in place, so `desk_interpreter` keeps
  // passing over the half-built environment until an install succeeds. That also holds for an
  // engine that worked before and is being installed again.
  if (!python) return;

  if (engine == "vibevoice") {
    if (!install_vibevoice_torch(installer, data_dir, *python, pins)) return;
  } else {
    const auto step = fmt::format("Installing {}", text::join(recipe.packages, " and "));
    if (!pyenv::pip_install(installer, *python, recipe.packages, step)) return;
    if (!imports(installer, *python, recipe.check)) return;
    files::remove(mark);
  }
  installer.push("Installed", true, path_text(folder));
}

void install_voice(pyenv::Installer& installer, const fs::path& data_dir,
                   std::string_view voice_id) {
  const auto voice = audio::voice(voice_id);
  if (!voice) throw Refusal("unknown voice {}", text::quoted(voice_id));
  if (voice->engine != "piper") {
    throw Refusal(
        "Only Piper voices are downloaded one at a time; the others come with their model.");
  }
  const auto piper = discover(data_dir, installer.stop()).piper;
  const auto folder = voices_dir(data_dir);
  files::make_folders(folder);

  // Piper need not be installed: without a Python that has it, the files are fetched directly.
  const bool arrived = piper_python(piper)
                           ? installer.run(piper_download_step(*voice),
                                           {piper_python(piper)->string(),
                                            {"-m", "piper.download_voices", "--download-dir",
                                             path_text(folder), std::string{voice_id}}})
                           : download_piper_voice(installer, folder, voice_id);
  if (!arrived) return;
  // A download that reports success is not taken at its word; the voice counts only once both its
  // files are found.
  if (piper_voice_path(data_dir, voice_id)) {
    installer.push("Voice ready", true, std::string{voice_id});
  } else {
    installer.push("Checking the files", false, "the voice did not arrive whole");
  }
}

bool download_piper_voice(pyenv::Installer& installer, const fs::path& folder,
                          std::string_view voice_id) {
  // lang_REGION-name-quality, where the name may have hyphens of its own.
  const auto parts = text::split_once(voice_id, "-");
  // The name must hold two hyphens: for `en_US-amy` the part after the first is `amy`, which has
  // no further hyphen, so it is turned down below.
  const auto last = parts ? parts->second.rfind('-') : std::string_view::npos;
  if (!is_plain_name(voice_id) || last == std::string_view::npos) {
    return installer.push("Voice address", false,
                          fmt::format("{} is not a Piper voice name", text::quoted(voice_id)));
  }
  // For `en_US-north-west-low` the region is `en_US`, the language `en`, the name `north-west` and
  // the quality `low`, which gives the path `en/en_US/north-west/low/en_US-north-west-low`.
  // Cutting at the first and the last hyphen is what keeps the name whole.
  const auto lang_region = parts->first;
  const auto lang = lang_region.substr(0, lang_region.find('_'));
  const auto base = fmt::format(
      "{}/rhasspy/piper-voices/resolve/v1.0.0/{}/{}/{}/{}/{}", services::voice_hub.origin(), lang,
      lang_region, parts->second.substr(0, last), parts->second.substr(last + 1), voice_id);
  // Both files are in hand before either is written: a download that fails, or is cut off at the
  // size cap, leaves nothing of the voice behind.
  std::vector<std::pair<fs::path, std::string>> downloaded;
  // The files are later written in this order, the model last. A kill between the two leaves only
  // the `.onnx.json`, which `piper_voice_path` does not take for a voice.
  for (const auto* suffix : {".onnx.json", ".onnx"}) {
    try {
      downloaded.emplace_back(folder / fmt::format("{}{}", voice_id, suffix),
                              installer.download(base + suffix));
    } catch (const Stopped&) {
      throw;
    } catch (const std::exception& failure) {
      return installer.push("Downloading the voice", false, failure.what());
    }
  }
  std::vector<fs::path> written;
  try {
    for (const auto& [file, body] : downloaded) {
      // A sibling renamed into place: a voice cut off half way never counts as downloaded.
      files::write_whole(file, body);
      written.push_back(file);
    }
  } catch (const std::exception& failure) {
    // Takes back the file that was already in place, so a failed second write does not leave half
    // a voice.
    for (const auto& file : written) files::remove(file);
    return installer.push("Writing the voice", false, failure.what());
  }
  return installer.push(fmt::format("Downloading the voice {}", voice_id), true);
}

void remove_engine(const fs::path& data_dir, std::string_view engine) {
  const auto folders = engine_folders(engine);
  if (folders.empty()) throw Refusal("nothing to remove for that engine");
  // An engine that voices something now stays until that voicing is done.
  const Removal removing{data_dir, engine};
  // Removing "kokoro" or "vibevoice" also takes the "mlx" environment that both can run from.
  for (const auto name : folders) {
    // Marked first, as an install is: a removal cut off half way leaves no engine that seems whole.
    const auto mark = unfinished_mark(data_dir, name);
    files::write_whole(mark, "");
    files::remove(environment(data_dir, name));
    // Last, once the environment is gone; taken away earlier, it would let a partly deleted
    // environment pass for a finished one.
    files::remove(mark);
  }
}

void remove_voice(const fs::path& data_dir, std::string_view voice_id) {
  if (!is_plain_name(voice_id)) return;
  const auto model = voices_dir(data_dir) / fmt::format("{}.onnx", voice_id);
  std::error_code ignored;
  // The `.json` goes first and its failure is ignored, so the model is still removed. Once either
  // file is gone the voice no longer counts as installed.
  fs::remove(model.string() + ".json", ignored);
  files::remove(model);
}

std::size_t sweep_unfinished_downloads(const fs::path& data_dir) {
  // Matches names made from the prefix that `install_vibevoice_torch` gives its scratch folder.
  // The folder of an install still running would match as well.
  return files::remove_named(data_dir, [](std::string_view name) {
    return crypto::is_identifier(name, vibevoice_download);
  });
}

}  // namespace reva::audio
