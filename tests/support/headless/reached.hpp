#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "base/descriptor.hpp"
#include "base/env.hpp"
#include "base/files.hpp"

namespace reva::test {

/// Where the tests name a file in `VELLACORD_REACHED`, every command that this desk dispatched and
/// every event that it sent is written there, once each, as "command NAME" or "event NAME". The
/// reach check reads these files to find what no test reaches.
class Reached {
 public:
  void command(std::string_view name) { note("command", name); }
  void event(std::string_view name) { note("event", name); }

 private:
  void note(std::string_view kind, std::string_view name) {
    if (!file_) return;
    std::string line = std::string{kind} + ' ' + std::string{name} + '\n';
    std::lock_guard lock{mutex_};
    if (!seen_.insert(line).second) return;
    // One write to a file opened for appending, so that desks started one after another by the
    // same test never cut into each other's lines.
    const Descriptor out{
        ::open(file_->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, files::ordinary)};
    if (!out) return;
    // A line lost here only shows up as something unreached, which the check then reports.
    [[maybe_unused]] const auto written = ::write(out.get(), line.data(), line.size());
  }

  const std::optional<std::string> file_ = env::get("VELLACORD_REACHED");
  std::mutex mutex_;
  std::set<std::string> seen_;
};

}  // namespace reva::test
