#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "audio/catalog.hpp"
#include "base/enums.hpp"
#include "base/files.hpp"

/// Which speech engines this machine has, and where their voices lie. Nothing is cached: each
/// call looks at the disk and asks the interpreters anew.
namespace reva::audio {

/// How an engine is run. `Mlx` serves Kokoro and VibeVoice alike.
enum class EngineRuntime { PiperExecutable, PiperModule, KokoroTorch, Mlx, VibevoiceTorch };
BOOST_DESCRIBE_ENUM(EngineRuntime, PiperExecutable, PiperModule, KokoroTorch, Mlx, VibevoiceTorch)
constexpr Spelling spelling(EngineRuntime) { return Spelling::Kebab; }

struct FoundEngine {
  EngineRuntime runtime{};
  /// The program itself for `PiperExecutable`, else the interpreter.
  fs::path path;
  /// "desk" for one of the desk's own environments, "found" for one that was on the machine.
  std::string source;
};

struct Found {
  std::optional<FoundEngine> piper;
  std::optional<FoundEngine> kokoro;
  std::optional<FoundEngine> vibevoice;

  const std::optional<FoundEngine>& of(std::string_view engine) const;
};

Found discover(const fs::path& data_dir, const std::stop_token& stop = {});

/// The desk's environment of an engine, "piper-venv" and the like, and the mark that it is not
/// yet whole: an install writes the mark before it begins and removes it once the engine imports.
fs::path environment(const fs::path& data_dir, std::string_view engine);
fs::path unfinished_mark(const fs::path& data_dir, std::string_view engine);

fs::path voices_dir(const fs::path& data_dir);
/// The `.onnx` file of an installed Piper voice, which has its `.onnx.json` beside it.
std::optional<fs::path> piper_voice_path(const fs::path& data_dir, std::string_view voice_id);
fs::path vibevoice_voices_dir(const fs::path& data_dir);
fs::path vibevoice_preset(const fs::path& data_dir, std::string_view voice_id);
bool voice_installed(const fs::path& data_dir, const Found& found, const Voice& voice);

}  // namespace reva::audio
