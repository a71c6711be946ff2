#pragma once

#include <string_view>

#include "base/files.hpp"
#include "research/pins.hpp"
#include "research/pyenv/installer.hpp"

/// Installing and removing the speech engines in environments of the desk's own, and the Piper
/// voices in its voices folder. An install's failure is its last step; only a wrong argument or
/// a file the desk cannot write is thrown.
namespace reva::audio {

void install_engine(pyenv::Installer& installer, const fs::path& data_dir, std::string_view engine,
                    const research::Pins& pins);
void install_voice(pyenv::Installer& installer, const fs::path& data_dir,
                   std::string_view voice_id);
/// Fetches the two files of a Piper voice into the folder, and says whether both arrived.
bool download_piper_voice(pyenv::Installer& installer, const fs::path& folder,
                          std::string_view voice_id);

void remove_engine(const fs::path& data_dir, std::string_view engine);
/// Touches only the desk's own voices folder, and nothing for an id that names no file in it.
void remove_voice(const fs::path& data_dir, std::string_view voice_id);
/// Removes the downloads of an install that a kill cut off, and gives how many. For a start,
/// before any install runs.
std::size_t sweep_unfinished_downloads(const fs::path& data_dir);

}  // namespace reva::audio
