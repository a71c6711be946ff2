#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.hpp"

/// What the tests of the real tutor programs share.
namespace reva::test {

/// Where the test `tutors_install` puts the programs of package-lock.json.
fs::path programs();
/// Puts one of them on the sandbox's `PATH`, in the place of any scripted one.
void install_program(std::string_view name);

/// Sets a `TMPDIR` of 100 characters, far too long a path for Claude Code's sockets, and gives it.
fs::path use_long_temporary_folder();

/// Claude Code's shared folder of sockets, `/tmp/cc-socks-<uid>`, where it moves them when the
/// folder it is given has too long a path. For this process and what it starts, a folder of the
/// test's own is mounted over it, so that what a call leaves there shows, and nothing of another's
/// does. It is made before the process starts a second thread, as a thread keeps the mounts it saw
/// first, and so would every program started from it.
class SharedSockets {
 public:
  SharedSockets();
  SharedSockets(const SharedSockets&) = delete;
  SharedSockets& operator=(const SharedSockets&) = delete;
  ~SharedSockets();

  /// Why it could not be made here, if it could not.
  const std::optional<std::string>& missing() const { return missing_; }
  /// What the calls left in it.
  std::vector<std::string> left() const;

 private:
  fs::path shared_;
  fs::path seen_;
  bool made_ = false;
  bool mounted_ = false;
  std::optional<std::string> missing_;
};

/// Whatever lies under `folder` under the name of Claude Code's shared folder of sockets.
std::vector<std::string> shared_sockets_under(const fs::path& folder);

}  // namespace reva::test
