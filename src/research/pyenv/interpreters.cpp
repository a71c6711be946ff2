/*
 * Looks through a list of folders for Python interpreters and chooses one by asking it for its
 * version. Candidates are gathered by file name alone; find_python then starts them one by one
 * until a supported version answers, so the order of the list decides the choice. One that fails
 * or prints something unexpected is passed over, not reported.
 */
#include "research/pyenv/interpreters.hpp"

#include <algorithm>

#include "agents/process.hpp"
#include "base/env.hpp"
#include "base/json.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "platform/host.hpp"
#include "research/pyenv/installer.hpp"

namespace reva::pyenv {
namespace {

using namespace std::chrono_literals;

// In order of preference. A newly supported version belongs here as well as in `highest_minor`;
// otherwise it is found only after all of these.
constexpr int preferred_minors[] = {12, 11, 13, 10};

void add_if_new(std::vector<fs::path>& paths, fs::path path) {
  // Compares paths, not files, so two links to one interpreter both stay.
  if (files::exists(path) && !lists::contains(paths, path)) paths.push_back(std::move(path));
}

/// The entries named "python3." and a number.
std::vector<std::string> versioned_names(const fs::path& folder) {
  // Takes "python3.12" but neither "python3.12-config" nor a bare "python3.".
  return lists::filter(files::names_in(folder), [](const std::string& name) {
    const auto minor = text::strip_prefix(name, "python3.").value_or("");
    return !minor.empty() && std::ranges::all_of(minor, ascii::is_digit);
  });
}

// Only a GenError becomes an empty answer; any other exception passes on to the caller.
std::optional<std::string> output_of(process::Command command, std::chrono::seconds limit,
                                     const std::stop_token& stop) {
  try {
    return agents::capture(std::move(command), {.limit = limit, .stop = stop});
  } catch (const GenError&) {
    return std::nullopt;
  }
}

std::optional<std::uint32_t> python_minor(const fs::path& interpreter,
                                          const std::stop_token& stop) {
  constexpr const char* program = "import sys; print(sys.version_info[0], sys.version_info[1])";
  // Python 3.12 prints "3 12", which gives 12; a Python 2 gives nothing. The short limit keeps one
  // hanging candidate from holding up the search.
  const auto output = output_of(isolated({interpreter, {"-c", program}}), 5s, stop).value_or("");
  const auto numbers = text::words(output);
  if (numbers.size() < 2 || numbers[0] != "3") return std::nullopt;
  return text::parse<std::uint32_t>(numbers[1]);
}

}  // namespace

std::vector<fs::path> python_prefixes() {
  std::vector<fs::path> folders;
  if (const auto chosen = env::get("VELLACORD_PYTHON_DIRS")) {
    lists::append(folders, text::split(*chosen, ":"));
  }
  // The exclusion covers the system's folders only, so a folder named in the variable is kept
  // whatever it is.
  for (auto& folder : process::system_folders()) {
    // On macOS the system's own "python3" only offers to install the developer tools.
    const bool is_useless = folder == "/bin" || (platform::is_macos && folder == "/usr/bin");
    if (!is_useless) folders.push_back(std::move(folder));
  }
  return folders;
}

std::vector<fs::path> python_candidates() {
  const auto folders = python_prefixes();
  std::vector<fs::path> candidates;
  // Version outranks folder: "python3.12" in the last folder comes before "python3.11" in the
  // first. Other numbered names follow, and last the plain "python3", whose name does not tell its
  // version.
  for (const int minor : preferred_minors) {
    for (const auto& folder : folders) {
      add_if_new(candidates, folder / fmt::format("python3.{}", minor));
    }
  }
  for (const auto& folder : folders) {
    for (const auto& name : versioned_names(folder)) add_if_new(candidates, folder / name);
  }
  for (const auto& folder : folders) add_if_new(candidates, folder / "python3");
  return candidates;
}

std::vector<fs::path> interpreters() {
  std::vector<fs::path> found;
  for (const auto* name : {"python3", "python"}) {
    if (const auto path = process::resolve(name)) add_if_new(found, *path);
  }
  for (auto& candidate : python_candidates()) add_if_new(found, std::move(candidate));
  return found;
}

std::optional<FoundPython> find_python(const std::stop_token& stop) {
  std::optional<FoundPython> too_new;
  for (const auto& path : python_candidates()) {
    // An interpreter that gave no version counts as 0 and so falls below the lowest supported one.
    const auto minor = python_minor(path, stop).value_or(0);
    if (minor < lowest_minor) continue;
    if (minor <= highest_minor) return FoundPython{path, minor};
    // With 3.15 and then 3.14 found, 3.14 is kept. The loop still goes on, as a supported version
    // may follow.
    if (!too_new || minor < too_new->minor) too_new = {path, minor, true};
  }
  return too_new;
}

// The answer is the exit code: a non-zero one makes the capture throw, which gives false, as does
// a failure to run at all. `find_spec` locates a top-level module without executing it. Unlike
// `isolated`, this leaves PYTHONPATH and VIRTUAL_ENV as they are.
bool imports(const fs::path& interpreter, std::string_view module, const std::stop_token& stop) {
  const auto program =
      fmt::format("import importlib.util as u, sys; sys.exit(0 if u.find_spec({}) else 1)",
                  json::write(module));
  const process::Command command{.program = interpreter,
                                 .args = {"-c", program},
                                 .environment = {{"PYTHONHOME", std::nullopt}}};
  return output_of(command, 10s, stop).has_value();
}

}  // namespace reva::pyenv
