/*
 * Builds the one list of folders that both finds a program and becomes a child's `PATH`: the
 * inherited `PATH` first, then folders under the home, then the machine's. `resolve` takes the
 * first match in it, and `with_search_path` hands the same list on, so a child finds what the desk
 * would.
 */
#include "system/processes/programs.hpp"

#include <algorithm>
#include <cstdint>

#include <sys/stat.h>

#include "base/env.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"

namespace reva::process {
namespace {

/// Tests replace the machine's folders, so that they can never find one of its agents.
std::optional<std::string> replaced_system_path() { return env::get("VELLACORD_SYSTEM_PATH"); }

/// The numbers of "v22.12.0"; none for any other name, which so sorts below every version.
std::vector<std::uint64_t> version_of(std::string_view name) {
  // "v22.12.0" becomes {22, 12, 0}; one piece that is no number empties the whole.
  std::vector<std::uint64_t> numbers;
  for (const auto piece : text::split(text::strip_prefix(name, "v").value_or(name), ".")) {
    const auto number = text::parse<std::uint64_t>(piece);
    if (!number) return {};
    numbers.push_back(*number);
  }
  return numbers;
}

std::vector<fs::path> node_folders(const fs::path& home, NodeOrder order) {
  const auto versions = home / ".nvm/versions/node";
  auto names = files::names_in(versions);
  std::ranges::reverse(names);
  // Numbers are compared piece by piece, so v22.12.0 comes before v9.11.0, which as text would
  // sort higher. The sort is stable, so names of equal version keep their reversed order.
  if (order == NodeOrder::ByVersion) std::ranges::stable_sort(names, std::greater{}, version_of);
  return lists::map(names, [&](const std::string& name) { return versions / name / "bin"; });
}

}  // namespace

std::optional<fs::path> home_folder() {
  return env::get("HOME").or_else([] { return env::get("USERPROFILE"); });
}

std::vector<fs::path> system_folders() {
  const auto list =
      replaced_system_path().value_or("/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin");
  return lists::map(text::split(list, ":"), [](std::string_view name) { return fs::path{name}; });
}

std::vector<fs::path> search_dirs_by(NodeOrder order) {
  std::vector<fs::path> folders;
  if (const auto path = env::get("PATH")) lists::append(folders, text::split(*path, ":"));
  if (const auto home = home_folder()) {
    folders.push_back(*home / ".local/bin");
    folders.push_back(*home / ".cargo/bin");
    lists::append(folders, node_folders(*home, order));
  }
  lists::append(folders, system_folders());
  return folders;
}

std::vector<fs::path> machine_places(std::vector<fs::path> places) {
  if (replaced_system_path()) places.clear();
  return places;
}

bool executable(const fs::path& file) {
  struct stat status {};
  // A nul byte would cut the path short for `stat`, which would then judge another file. Any one
  // of the three execute bits is enough, even one that does not apply to this user.
  return !file.native().contains('\0') && ::stat(file.c_str(), &status) == 0 &&
         S_ISREG(status.st_mode) && (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

std::optional<std::string> resolve(std::string_view name) {
  // A name with a slash is never searched for; it gives the canonical path, with links followed. A
  // bare name gives the path as found in its folder, links kept.
  if (name.contains('/')) {
    std::error_code failure;
    const auto canonical = fs::canonical(name, failure);
    if (failure || !executable(name)) return std::nullopt;
    return unicode::lossy(canonical.native());
  }
  for (const auto& folder : search_dirs_by(NodeOrder::ByName)) {
    if (const auto candidate = folder / name; executable(candidate)) return candidate.string();
  }
  return std::nullopt;
}

Command with_search_path(Command command) {
  auto folders = lists::map(search_dirs_by(NodeOrder::ByName),
                            [](const fs::path& folder) { return folder.string(); });
  if (const fs::path program = command.program; program.is_absolute()) {
    folders.insert(folders.begin(), program.parent_path());
  }
  // `PATH` has no way to escape a colon: "/a:b" would be read as "/a" and "b". With one such
  // folder in the list, the command's environment is left as it came.
  const auto breaks_the_list = [](const std::string& folder) { return folder.contains(':'); };
  if (std::ranges::none_of(folders, breaks_the_list)) {
    command.environment["PATH"] = text::join(folders, ":");
  }
  return command;
}

}  // namespace reva::process
