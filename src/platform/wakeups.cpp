/*
 * Writes the files that a service manager reads and has it load them. The check at start-up
 * compares the files on disk with the wanted ones and reinstalls them only on a difference or when
 * they are not loaded.
 */
#include "platform/wakeups.hpp"

#include <algorithm>

#include "base/log.hpp"

namespace reva::platform {

bool Wakeups::install(const fs::path& program, const scheduler::ClassTimes& times) const {
  for (const auto& [path, content] : files(program, times)) {
    files::make_folders(path.parent_path());
    files::write_whole(path, content);
  }
  return load();
}

bool Wakeups::ensure_current(const fs::path& program, const scheduler::ClassTimes& times) const {
  const auto is_current = [](const File& file) {
    return files::try_read(file.path) == file.content;
  };
  // Stays true when the files are current, and also when a failure is caught and logged.
  bool wakes = true;
  log::on_failure(log::Level::Warn, fmt::format("{} self-heal failed", name()), [&] {
    if (std::ranges::all_of(files(program, times), is_current) && loaded()) return;
    log::info("{} {} missing/stale; reinstalling for {}", name(), file_kind(), program.string());
    wakes = install(program, times);
  });
  return wakes;
}

}  // namespace reva::platform
