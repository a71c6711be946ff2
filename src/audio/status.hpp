#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <boost/describe.hpp>

#include "audio/discovery.hpp"

/// What the Voices tab shows: each engine and voice, and whether the desk can install engines.
namespace reva::audio {

struct EngineStatus {
  std::string id;
  std::string label;
  bool ready = false;
  std::string source;
  std::string via;
  bool installable = false;
  std::string why;
  std::string blurb;
};
BOOST_DESCRIBE_STRUCT(EngineStatus, (), (id, label, ready, source, via, installable, why, blurb))

struct VoiceStatus {
  std::string id;
  std::string engine;
  std::string label;
  std::string language;
  std::string hint;
  std::uint32_t size_mb = 0;
  bool installed = false;
};
BOOST_DESCRIBE_STRUCT(VoiceStatus, (), (id, engine, label, language, hint, size_mb, installed))

struct AudioStatus {
  std::vector<EngineStatus> engines;
  std::vector<VoiceStatus> voices;
  bool has_uv = false;
  std::optional<std::string> python;
  /// The command that would make engines installable, while nothing can install them.
  std::optional<std::string> python_install;
  bool apple_silicon = false;
};
BOOST_DESCRIBE_STRUCT(AudioStatus, (),
                      (engines, voices, has_uv, python, python_install, apple_silicon))

/// Never fails: whatever cannot be probed counts as absent.
AudioStatus status(const fs::path& data_dir, const std::stop_token& stop = {});

EngineStatus engine_status(const Engine& engine, const std::optional<FoundEngine>& found,
                           bool installable, std::string_view explanation);

}  // namespace reva::audio
