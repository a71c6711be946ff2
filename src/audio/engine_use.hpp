#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/files.hpp"

/// Which speech engines voice something now, so that no removal takes an engine's folders from
/// under its voicing, and nothing is voiced with an engine that is being removed.
namespace reva::audio {

/// The folders of the data folder that an engine runs from; none for the system's voice.
std::vector<std::string_view> engine_folders(std::string_view engine);

/// Marks the engine as voicing until it is dropped. Throws `RenderError` while it is removed.
class Voicing {
 public:
  Voicing(const fs::path& data_dir, std::string_view engine);
  Voicing(const Voicing&) = delete;
  Voicing& operator=(const Voicing&) = delete;
  ~Voicing();

 private:
  std::vector<fs::path> folders_;
};

/// Holds the engine's folders for their removal. Throws `Refusal`, saying what it waits for,
/// while a voicing uses any of them.
class Removal {
 public:
  Removal(const fs::path& data_dir, std::string_view engine);
  Removal(const Removal&) = delete;
  Removal& operator=(const Removal&) = delete;
  ~Removal();

 private:
  std::vector<fs::path> folders_;
};

}  // namespace reva::audio
