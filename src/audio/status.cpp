#include "audio/status.hpp"

#include "audio/record.hpp"
#include "base/lists.hpp"
#include "research/pyenv/environment.hpp"
#include "research/pyenv/interpreters.hpp"
#include "system/processes/programs.hpp"

namespace reva::audio {
namespace {

constexpr bool built_for_apple_silicon =
#if defined(__APPLE__) && defined(__aarch64__)
    true;
#else
    false;
#endif

std::string advice() {
  return fmt::format(
      "Needs uv or Python 3.10 to 3.13. Install uv and it fetches its own Python:\n{}",
      pyenv::uv_advice);
}

}  // namespace

EngineStatus engine_status(const Engine& engine, const std::optional<FoundEngine>& found,
                           bool installable, std::string_view explanation) {
  EngineStatus status{.id = std::string{engine.id},
                      .label = std::string{engine.label},
                      .installable = installable,
                      .why = std::string{explanation},
                      .blurb = std::string{engine.blurb}};
  if (!found) return status;
  const auto path = path_text(found->path);
  status.ready = true;
  status.source = found->source;
  status.via = path;
  status.why = found->source == "desk" ? fmt::format("Installed by the desk at {}.", path)
                                       : fmt::format("Found on this machine: {}.", path);
  return status;
}

AudioStatus status(const fs::path& data_dir, const std::stop_token& stop) {
  AudioStatus status;
  status.has_uv = process::resolve("uv").has_value();
  const auto python = pyenv::find_python(stop);
  const bool installable = status.has_uv || (python && !python->too_new);
  const auto found = discover(data_dir, stop);

  for (const auto& engine : engines()) {
    if (engine.id == "system") {
      status.engines.push_back({.id = std::string{engine.id},
                                .label = std::string{engine.label},
                                .ready = true,
                                .source = "found",
                                .why = std::string{engine.description},
                                .blurb = std::string{engine.blurb}});
      continue;
    }
    status.engines.push_back(
        engine_status(engine, found.of(engine.id), installable,
                      installable ? std::string{engine.description} : advice()));
  }
  status.voices = lists::map(voices(), [&](const Voice& voice) {
    return VoiceStatus{.id = std::string{voice.id},
                       .engine = std::string{voice.engine},
                       .label = std::string{voice.label},
                       .language = std::string{voice.language},
                       .hint = std::string{voice.hint},
                       .size_mb = voice.size_mb,
                       .installed = voice_installed(data_dir, found, voice)};
  });
  if (python) status.python = path_text(python->path);
  if (!installable) status.python_install = std::string{pyenv::uv_advice};
  status.apple_silicon = built_for_apple_silicon;
  return status;
}

}  // namespace reva::audio
