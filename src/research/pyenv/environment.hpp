#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.hpp"
#include "platform/host.hpp"
#include "research/pins.hpp"
#include "research/pyenv/installer.hpp"

/// Python environments of the desk's own: made with uv when it is there, else with Python itself.
namespace reva::pyenv {

inline constexpr std::string_view uv_advice =
    platform::is_macos ? "brew install uv" : "pipx install uv";

fs::path interpreter_of(const fs::path& environment);

/// The new environment's interpreter, or in short why there is none.
std::expected<fs::path, std::string> create_venv(Installer& installer, const fs::path& folder);
bool pip_install(Installer& installer, const fs::path& interpreter,
                 const std::vector<std::string>& packages, std::string_view step,
                 std::optional<fs::path> folder = std::nullopt);

/// Puts the pinned release of uv into "~/.local/bin", unless some uv is already there to be found.
void install_uv(Installer& installer, const research::Pins& pins);

}  // namespace reva::pyenv
