#pragma once

#include <string>
#include <string_view>

#include "base/files.hpp"
#include "portability/names.hpp"
#include "shell/state.hpp"

/// Where the desk's exports land, and under which names.
namespace reva::commands::portability {

/// "Vellacord Reva" in the user's documents folder, made with its parents and for the learner
/// alone, as every folder and file of the exports is; where there is no documents folder or it
/// cannot be made, "exports" in the desk's data folder, which the writer makes. Never fails.
fs::path export_directory(const AppState& state);
/// The same, for a given data folder.
fs::path export_directory(const fs::path& data_dir);

/// A class's display name as a folder name: never empty, never a path separator or a control
/// character.
std::string class_folder(std::string_view display_name);
/// The folder of a class's lesson exports. Only builds the path.
fs::path lesson_directory(const AppState& state, std::string_view display_name);
using lesson_export::fresh_path;

/// The file at `path`, once links and ".." are followed, when it lies in one of the desk's export
/// folders: the only files that a page may have shown in the file manager. Refuses every other
/// path alike, whether or not it exists, so that no page learns which do.
fs::path made_export(const AppState& state, const fs::path& path);

}  // namespace reva::commands::portability
