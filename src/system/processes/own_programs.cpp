#include "system/processes/own_programs.hpp"

#include <filesystem>
#include <map>
#include <mutex>

#include <unistd.h>

extern char** environ;

namespace reva::process {

const std::optional<std::string>& own_program(std::string_view name) {
  static std::mutex mutex;
  // Never destroyed, as the keeper's thread may still look a program up while the desk exits.
  static auto& found = *new std::map<std::string, std::optional<std::string>, std::less<>>;
  std::lock_guard lock{mutex};
  if (const auto known = found.find(name); known != found.end()) return known->second;
  std::error_code failure;
  const auto desk = std::filesystem::read_symlink("/proc/self/exe", failure);
  const auto program = desk.parent_path() / name;
  std::optional<std::string> path;
  if (!failure && ::access(program.c_str(), X_OK) == 0) path = program.string();
  return found.emplace(std::string{name}, std::move(path)).first->second;
}

OwnEnvironment::OwnEnvironment() {
  for (char** entry = environ; *entry != nullptr; ++entry) entries_.emplace_back(*entry);
}

std::vector<char*> OwnEnvironment::entries() const {
  std::vector<char*> pointers;
  // Read, never written, by `exec`.
  for (const auto& entry : entries_) pointers.push_back(const_cast<char*>(entry.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace reva::process
