#pragma once

#include <cstdint>
#include <vector>

#include "base/events.hpp"
#include "research/pins.hpp"
#include "research/pyenv/installer.hpp"

namespace reva::searxng {

/// The steps of an install as they ended.
inline constexpr Event<std::vector<pyenv::Step>> install_steps{"searxng:steps"};

/// Installs into the desk's own folder, as far as the steps succeed. Throws only when that folder
/// or a file of the desk's own in it cannot be written.
void install(pyenv::Installer& installer, std::uint16_t port, const research::Pins& pins);

}  // namespace reva::searxng
