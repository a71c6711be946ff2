#include "system/processes/own_programs.hpp"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <span>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/embedded.hpp"
#include "base/log.hpp"

extern char** environ;

namespace reva::embedded {
/// Written by cmake/Embed.cmake from the helper programs of this build.
std::span<const File> own_program_files();
}  // namespace reva::embedded

namespace reva::process {
namespace {

bool write_all(int to, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto wrote = ::write(to, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

#ifdef __linux__
constexpr int lowest_kept = 64;

#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

/// A file in memory that holds `bytes` and can never change again, kept open while the desk runs.
/// Each spawn runs it through its own copy of the descriptor, which closes as the program runs.
std::optional<std::string> sealed_in_memory(std::string_view name, std::string_view bytes) {
  const std::string label{name};
  int file = ::memfd_create(label.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING | MFD_EXEC);
  // A system from before the flag that asks for a file that may run.
  if (file < 0 && errno == EINVAL)
    file = ::memfd_create(label.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (file < 0) return std::nullopt;
  // Above the places where a spawn puts what it hands its program, which would cover it.
  if (const int high = ::fcntl(file, F_DUPFD_CLOEXEC, lowest_kept); high >= 0) {
    ::close(std::exchange(file, high));
  }
  if (!write_all(file, bytes) ||
      ::fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    ::close(file);
    return std::nullopt;
  }
  return "/proc/self/fd/" + std::to_string(file);
}
#endif

/// Where a file in memory cannot be had: a copy in a folder that only this user may enter, made
/// for this run of the desk.
std::optional<std::string> private_copy(std::string_view name, std::string_view bytes) {
  static const std::optional<std::string> folder = []() -> std::optional<std::string> {
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern =
        std::string{temporary != nullptr && *temporary != '\0' ? temporary : "/tmp"} +
        "/vellacord-programs-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
    return pattern;
  }();
  if (!folder) return std::nullopt;
  const std::string path = *folder + '/' + std::string{name};
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRWXU);
  if (file < 0) return std::nullopt;
  const bool written = write_all(file, bytes);
  ::close(file);
  if (!written) return std::nullopt;
  return path;
}

std::atomic<bool> failed = false;

std::optional<std::string> runnable(std::string_view name) {
  for (const auto& [path, bytes] : embedded::own_program_files()) {
    if (path != name) continue;
#ifdef __linux__
    if (auto sealed = sealed_in_memory(name, bytes)) return sealed;
#endif
    return private_copy(name, bytes);
  }
  return std::nullopt;
}

}  // namespace

const std::optional<std::string>& own_program(std::string_view name) {
  static std::mutex mutex;
  // Never destroyed, as the keeper's thread may still look a program up while the desk exits.
  static auto& found = *new std::map<std::string, std::optional<std::string>, std::less<>>;
  std::lock_guard lock{mutex};
  if (const auto known = found.find(name); known != found.end()) return known->second;
  return found.emplace(std::string{name}, runnable(name)).first->second;
}

void own_program_failed(std::string_view what) {
  log::error("{}", what);
  failed = true;
}

bool own_programs_failed() { return failed; }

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
