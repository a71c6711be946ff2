// Tells which commands and events of the table no test reaches through the headless desk.
// vellacord-reach FOLDER reads what the tests' desks wrote to FOLDER (one file for each test
// program that ran), lists what is missing, and fails if anything is.

#include <set>

#include <fmt/core.h>

#include "base/files.hpp"
#include "base/text.hpp"
#include "commands/areas.hpp"

namespace {

using namespace reva;

/// Prints the names that no line "KIND NAME" mentions and returns how many there are.
std::size_t report(std::string_view kind, const std::vector<std::string_view>& names,
                   const std::set<std::string, std::less<>>& reached) {
  std::size_t missing = 0;
  for (const auto name : names) {
    if (reached.contains(fmt::format("{} {}", kind, name))) continue;
    fmt::print("unreached {}: {}\n", kind, name);
    ++missing;
  }
  fmt::print("{} of {} {}s are reached by a test.\n", names.size() - missing, names.size(), kind);
  return missing;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: vellacord-reach FOLDER\n");
    return 2;
  }
  const fs::path folder = argv[1];
  std::set<std::string, std::less<>> reached;
  if (files::exists(folder)) {
    for (const auto& name : files::names_in(folder)) {
      const std::string lines = files::read(folder / name);
      for (const auto line : text::lines(lines)) {
        if (!line.empty()) reached.emplace(line);
      }
    }
  }
  if (reached.empty()) {
    fmt::print(stderr, "No test has recorded anything in {}: run the tests first.\n",
               folder.string());
    return 2;
  }
  const auto table = commands::all_commands();
  const auto missing =
      report("command", table.commands(), reached) + report("event", table.events(), reached);
  return missing == 0 ? 0 : 1;
}
