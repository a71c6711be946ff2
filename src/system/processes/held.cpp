#include "system/processes/held.hpp"

#include <cerrno>
#include <csignal>

#ifdef __linux__
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace reva::process {
namespace {

#ifdef __linux__
// The C library of Debian 12 declares these without C linkage, so they are called directly.
int pidfd_open(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

int pidfd_send_signal(int handle, int signal) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0));
}
#endif

}  // namespace

std::optional<Held> Held::take(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  Held held;
  held.pid_ = pid;
#ifdef __linux__
  held.handle_ = Descriptor{pidfd_open(pid)};
  if (held.handle_) return held;
  if (errno == ESRCH) return std::nullopt;
#endif
  // No handle here: the start time tells this process apart from a later one with its number.
  held.started_ = started_at(pid);
  if (!held.started_) return std::nullopt;
  return held;
}

bool Held::exists() const {
#ifdef __linux__
  if (handle_) {
    return pidfd_send_signal(handle_.get(), 0) == 0 || errno == EPERM;
  }
#endif
  return started_ && started_at(pid_) == started_;
}

std::optional<Status> Held::status() const {
  auto status = status_of(pid_);
  // Read of this process only where it was still there once the reading was done.
  if (!status || !exists()) return std::nullopt;
  if (!handle_ && status->started != *started_) return std::nullopt;
  return status;
}

bool Held::runs() const {
#ifdef __linux__
  const auto seen = status();
  return seen && seen->runs();
#else
  // Where the system tells no state, a process that waits to be reaped still counts.
  return exists();
#endif
}

bool Held::signal(int signal) const {
#ifdef __linux__
  if (handle_) return pidfd_send_signal(handle_.get(), signal) == 0;
#endif
  return exists() && ::kill(pid_, signal) == 0;
}

}  // namespace reva::process
