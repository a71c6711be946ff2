/*
 * Looks for a way to run Piper, Kokoro and VibeVoice, and tells whether a given voice is
 * installed. `discover` tries the desk's own environments first, then a `piper` program on the
 * search path, then the machine's interpreters, and a later place only fills an entry that is
 * still empty. The path helpers settle where environments, marks and voices lie in the data
 * folder, so that installing, removing and looking agree on the names. Answers of the `piper`
 * probe outlive a call, in a map behind a lock.
 */
#include "audio/discovery.hpp"

#include <map>

#include "base/env.hpp"
#include "base/guarded.hpp"
#include "base/text.hpp"
#include "research/pyenv/environment.hpp"
#include "research/pyenv/interpreters.hpp"
#include "system/processes/process.hpp"

namespace reva::audio {
namespace {

constexpr std::chrono::seconds probe_limit{5};

/// The interpreter of a desk environment that an install finished.
std::optional<fs::path> desk_interpreter(const fs::path& data_dir, std::string_view engine) {
  auto interpreter = pyenv::interpreter_of(environment(data_dir, engine));
  if (!files::exists(interpreter)) return std::nullopt;
  // The mark overrules an interpreter that exists, since an install creates the interpreter long
  // before the engine imports. For "mlx" the mark is not consulted: its interpreter's presence
  // alone counts.
  if (engine != "mlx" && files::exists(unfinished_mark(data_dir, engine))) return std::nullopt;
  return interpreter;
}

FoundEngine desk(EngineRuntime runtime, fs::path path) {
  return {runtime, std::move(path), "desk"};
}

/// A program as it stands on the disk: while its file is unchanged, it answers as it did.
struct Edition {
  fs::file_time_type changed;
  std::uintmax_t size = 0;
  bool operator==(const Edition&) const = default;
};

// Gives nothing when either the time or the size can't be read. The probe then still runs, but its
// answer is not kept, as there is nothing to compare it with later.
std::optional<Edition> edition_of(const fs::path& program) {
  std::error_code failure;
  const auto changed = fs::last_write_time(program, failure);
  if (failure) return std::nullopt;
  const auto size = fs::file_size(program, failure);
  if (failure) return std::nullopt;
  return Edition{changed, size};
}

/// Programs that answered the probe below, each with the edition that gave the answer.
Guarded<std::map<fs::path, std::pair<Edition, bool>>> probed;

/// Another program called `piper` is common (a mouse tool on Linux), so one found on the search
/// path counts only when it answers as the speech engine does. Its answer is kept until its file
/// changes, so that each lesson does not start it once more.
bool speaks_like_piper(const fs::path& program, const std::stop_token& stop) {
  const auto edition = edition_of(program);
  if (edition) {
    // The lock ends with this block, so the program below runs without it and a slow answer does
    // not hold up other callers.
    const auto known = probed.lock();
    const auto answer = known->find(program);
    if (answer != known->end() && answer->second.first == *edition) return answer->second.second;
  }
  try {
    // With both display variables taken out, a graphical program of the same name has no display
    // to open a window on.
    const auto run = process::run(
        {.program = program,
         .args = {"--help"},
         .environment = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}},
        {.input = "", .limit = probe_limit, .stop = stop});
    const bool speaks = (run.output + run.errors).find("--model") != std::string::npos;
    // The edition is read again after the run: a program replaced meanwhile must not have its
    // answer stored under the wrong edition. A run that throws stores nothing either, so the next
    // call asks again.
    if (edition && edition_of(program) == edition)
      probed.lock()->insert_or_assign(program, std::pair{*edition, speaks});
    return speaks;
  } catch (const process::Error&) {
    return false;
  }
}

bool complete(const Found& found) { return found.piper && found.kokoro && found.vibevoice; }

// Fills the entries still empty from the machine's interpreters; the first one that imports a
// module wins. With Piper already found, only `kokoro` and `vibevoice` are tried.
void look_in_interpreters(Found& found, const std::stop_token& stop) {
  const std::pair<std::optional<FoundEngine> Found::*, std::pair<const char*, EngineRuntime>>
      wanted[] = {{&Found::piper, {"piper", EngineRuntime::PiperModule}},
                  {&Found::kokoro, {"kokoro", EngineRuntime::KokoroTorch}},
                  {&Found::vibevoice, {"vibevoice", EngineRuntime::VibevoiceTorch}}};
  for (const auto& interpreter : pyenv::interpreters()) {
    for (const auto& [entry, module] : wanted) {
      // The entry is tested first, as `imports` has to ask the interpreter.
      if (found.*entry || !pyenv::imports(interpreter, module.first, stop)) continue;
      found.*entry = FoundEngine{module.second, interpreter, "found"};
    }
    if (complete(found)) return;
  }
}

}  // namespace

const std::optional<FoundEngine>& Found::of(std::string_view engine) const {
  // Static, because the function returns a reference and this one must outlive the call. The other
  // references point into this `Found` and last only as long as it does.
  static const std::optional<FoundEngine> none;
  if (engine == "piper") return piper;
  if (engine == "kokoro") return kokoro;
  if (engine == "vibevoice") return vibevoice;
  return none;
}

Found discover(const fs::path& data_dir, const std::stop_token& stop) {
  Found found;
  if (auto python = desk_interpreter(data_dir, "piper")) {
    found.piper = desk(EngineRuntime::PiperModule, *python);
  }
  if (auto python = desk_interpreter(data_dir, "mlx")) {
    // One MLX environment serves both engines and goes before their Torch environments: the two
    // checks below leave an entry that is already set.
    found.kokoro = found.vibevoice = desk(EngineRuntime::Mlx, *python);
  }
  if (auto python = desk_interpreter(data_dir, "kokoro"); python && !found.kokoro) {
    found.kokoro = desk(EngineRuntime::KokoroTorch, *python);
  }
  if (auto python = desk_interpreter(data_dir, "vibevoice"); python && !found.vibevoice) {
    found.vibevoice = desk(EngineRuntime::VibevoiceTorch, *python);
  }
  if (!found.piper) {
    if (const auto program = process::resolve("piper");
        program && speaks_like_piper(*program, stop)) {
      found.piper = FoundEngine{EngineRuntime::PiperExecutable, *program, "found"};
    }
  }
  if (!complete(found)) look_in_interpreters(found, stop);
  return found;
}

fs::path environment(const fs::path& data_dir, std::string_view engine) {
  return data_dir / fmt::format("{}-venv", engine);
}

// The mark lies beside the environment and not in it, so it survives while that folder is deleted
// or built.
fs::path unfinished_mark(const fs::path& data_dir, std::string_view engine) {
  return data_dir / fmt::format("{}-venv.unfinished", engine);
}

fs::path voices_dir(const fs::path& data_dir) { return data_dir / "voices"; }

std::optional<fs::path> piper_voice_path(const fs::path& data_dir, std::string_view voice_id) {
  std::vector<fs::path> folders{voices_dir(data_dir)};
  if (const auto extra = env::get("VELLACORD_PIPER_VOICES")) folders.emplace_back(*extra);
  if (const auto home = process::home_folder()) {
    for (const auto* place :
         {".local/share/piper-voices", ".local/share/piper", "piper-voices", ".cache/piper"}) {
      folders.push_back(*home / place);
    }
  }
  const auto model = fmt::format("{}.onnx", voice_id);
  // A pipe in the place of either would hold the speech engine that reads it.
  const auto is_file = [](const fs::path& file) {
    std::error_code unreadable;
    return fs::is_regular_file(file, unreadable);
  };
  // The desk's own folder is first in the list, so its copy of a voice wins over one elsewhere. A
  // folder with only one of the two files is passed over and the search goes on.
  for (const auto& folder : folders) {
    if (is_file(folder / model) && is_file(folder / (model + ".json"))) return folder / model;
  }
  return std::nullopt;
}

fs::path vibevoice_voices_dir(const fs::path& data_dir) {
  return voices_dir(data_dir) / "vibevoice";
}

fs::path vibevoice_preset(const fs::path& data_dir, std::string_view voice_id) {
  return vibevoice_voices_dir(data_dir) / fmt::format("{}.pt", voice_id);
}

// What counts differs by engine: Piper needs the voice's two files, whether or not Piper itself
// was found; Kokoro needs only the engine; VibeVoice needs the engine and, unless it runs on MLX,
// the voice's preset. Any other engine, such as "system", has nothing to look for.
bool voice_installed(const fs::path& data_dir, const Found& found, const Voice& voice) {
  if (voice.engine == "piper") return piper_voice_path(data_dir, voice.id).has_value();
  if (voice.engine == "kokoro") return found.kokoro.has_value();
  if (voice.engine == "vibevoice") {
    if (!found.vibevoice) return false;
    return found.vibevoice->runtime == EngineRuntime::Mlx ||
           files::exists(vibevoice_preset(data_dir, voice.id));
  }
  return true;
}

}  // namespace reva::audio
