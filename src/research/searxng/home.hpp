#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <sys/types.h>

#include "base/files.hpp"

namespace reva::searxng {

/// A folder that holds, or is to hold, an install of SearXNG.
struct Home {
  fs::path source() const { return path / "src"; }
  fs::path environment() const { return path / "venv"; }
  fs::path settings() const { return path / "settings.yml"; }
  fs::path log() const { return path / "searxng.log"; }
  fs::path pid_file() const { return path / "searxng.pid"; }
  /// Written last by an install, and removed before one changes anything.
  fs::path marker() const { return path / "installed.json"; }

  bool is_installed() const;
  bool json_enabled() const;
  std::optional<std::string> read_version() const;
  std::optional<pid_t> read_pid() const;
  std::string log_tail(std::size_t lines) const;
  /// Writes the settings anew, with a fresh secret key that only the learner can read.
  void write_settings(std::uint16_t port) const;

  fs::path path;
};

/// The only folder that the desk installs into.
Home own_home();
/// The desk's own install if it is complete, else Orvane's if that is.
std::optional<Home> installed_home();

}  // namespace reva::searxng
