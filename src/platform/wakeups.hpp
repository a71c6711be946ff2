#pragma once

#include <string_view>
#include <vector>

#include "base/files.hpp"
#include "platform/scheduler.hpp"

namespace reva::platform {

/// A service manager that can start a program at times of the day, as some files tell it.
class Wakeups {
 public:
  struct File {
    fs::path path;
    std::string content;
  };

  virtual ~Wakeups() = default;

  /// For the log: "launchd", and "plist" for what it reads.
  virtual std::string_view name() const = 0;
  virtual std::string_view file_kind() const = 0;

  /// Throws "no HOME" when they have nowhere to lie.
  virtual std::vector<File> files(const fs::path& program,
                                  const scheduler::ClassTimes& times) const = 0;
  /// Has the manager read the files, once they are written. False, and logged, where no manager
  /// runs for this user: then nothing wakes the desk.
  virtual bool load() const = 0;
  /// Whether the manager holds the files as they are written, ready to wake the desk: a desk cut
  /// off between writing them and loading them must not take them for current.
  virtual bool loaded() const = 0;
  /// Unloads and deletes them. Never fails.
  virtual void remove() const = 0;
  virtual void retire_legacy() const {}

  /// These two answer whether the manager will wake the desk, as `load` does.
  bool install(const fs::path& program, const scheduler::ClassTimes& times) const;
  bool ensure_current(const fs::path& program, const scheduler::ClassTimes& times) const;
};

const Wakeups& launchd();
const Wakeups& systemd();

}  // namespace reva::platform
