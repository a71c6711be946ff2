#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.hpp"
#include "system/processes/child.hpp"

/// Finding the learner's programs. A desk started from the menu bar inherits a bare `PATH`, so
/// the usual tool folders are searched as well.
namespace reva::process {

enum class NodeOrder { ByName, ByVersion };

/// From `HOME`, or else `USERPROFILE`.
std::optional<fs::path> home_folder();
/// The machine's own program folders, which end the search list.
std::vector<fs::path> system_folders();
std::vector<fs::path> search_dirs_by(NodeOrder order);
/// The given places outside the home folder; none where the machine's folders are replaced.
std::vector<fs::path> machine_places(std::vector<fs::path> places);
/// Whether this is a regular file with an execute bit.
bool executable(const fs::path& file);
/// The path of a program given by path or by name.
std::optional<std::string> resolve(std::string_view name);
/// The command with the search list as its `PATH`, behind the program's own folder.
Command with_search_path(Command command);

}  // namespace reva::process
