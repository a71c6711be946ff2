/*
 * Lets one process hold a data folder by a file lock, and lets later launches reach it through a
 * named pipe. A launch that cannot lock rings the pipe and gives up; the winner makes a new pipe
 * and then listens on it.
 */
#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "base/error.hpp"
#include "base/log.hpp"

namespace reva::platform {
namespace {

constexpr std::chrono::milliseconds retry_pause{50};
constexpr std::chrono::seconds patience{30};

Descriptor open_file(const fs::path& file, int flags) {
  // Without O_CLOEXEC a child program would inherit the lock and could hold it after the desk has
  // ended.
  Descriptor opened{::open(file.c_str(), flags | O_CLOEXEC, files::owner_only)};
  if (!opened) throw Refusal("{}: {}", OsError(errno).what(), file.string());
  return opened;
}

bool try_lock(const Descriptor& file) {
  if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) return true;
  if (errno != EWOULDBLOCK) throw OsError(errno);
  return false;
}

bool ring(int bell) { return ::write(bell, "!", 1) == 1; }

}  // namespace

std::optional<SingleInstance> SingleInstance::claim(const fs::path& data_folder) {
  files::make_folders(data_folder);
  const auto bell = data_folder / "instance.bell";
  Descriptor lock = open_file(data_folder / "instance.lock", O_RDWR | O_CREAT);

  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!try_lock(lock)) {
    // This opens only while the other desk listens.
    const Descriptor other{::open(bell.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)};
    // If nobody has the pipe open for reading, nothing is rung and the lock is tried again, up to
    // the deadline.
    if (other && ring(other.get())) return std::nullopt;
    if (std::chrono::steady_clock::now() > deadline) {
      throw Refusal("another desk is running on {} and does not answer", data_folder.string());
    }
    std::this_thread::sleep_for(retry_pause);
  }

  // Only the holder of the lock gets here, so a pipe left behind can be replaced.
  files::remove(bell);
  if (::mkfifo(bell.c_str(), files::owner_only) != 0) throw OsError(errno);
  // Opened for writing too, the pipe keeps a writer of its own, so reads block rather than report
  // its end.
  return SingleInstance{std::move(lock), open_file(bell, O_RDWR)};
}

// This moves the bell into the thread, so call it once; the lock stays with this object.
std::jthread SingleInstance::listen(std::function<void()> on_launch) {
  return std::jthread{
      [bell = std::move(bell_), on_launch = std::move(on_launch)](const std::stop_token& stop) {
        // A stop rings the desk's own bell, as the read below would otherwise block on. The stop
        // check after it keeps that ring from counting as a launch.
        const std::stop_callback wake{stop, [&] { ring(bell.get()); }};
        while (true) {
          char rung = 0;
          const bool launched = ::read(bell.get(), &rung, 1) == 1;
          if (stop.stop_requested()) return;
          if (launched) log::on_failure(log::Level::Error, "second launch failed", on_launch);
        }
      }};
}

}  // namespace reva::platform
