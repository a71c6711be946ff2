#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/files.hpp"

/// Every test starts in a new folder with an emptied environment: a private `HOME`, `TMPDIR` and
/// XDG folders, the UTC zone, no way past loopback, and a `PATH` of the sandbox's own "bin" and a
/// few ordinary tools. So it can find no agent, key or release token of the machine it runs on.
namespace reva::test {

fs::path source_folder();
fs::path build_folder();

/// The running test's own folder, which is removed when it ends.
fs::path sandbox();
fs::path home();

void set_env(const std::string& name, const std::string& value);
void unset_env(const std::string& name);

/// Puts a shell script on the sandbox's `PATH` and returns where.
fs::path install_script(std::string_view name, std::string_view body);
/// Writes `text` to `name` in the sandbox with the permissions `mode`, and returns its path.
std::string sandbox_file(std::string_view name, std::string_view text, fs::perms mode);
/// Puts one of the machine's own programs on the sandbox's `PATH`.
void allow_program(std::string_view name);

/// The files in the folder and all below it; none when it is missing.
std::vector<fs::path> files_under(const fs::path& folder);

/// Whether `condition` came true in time.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds patience = std::chrono::seconds{20});

/// A named pipe made at `path`. After a while it lets go of whoever waits on it by opening its
/// other end, so that a reader that waited then reads nothing: a fault fails the test rather than
/// holding it.
class PipeLetGo {
 public:
  explicit PipeLetGo(const fs::path& path);

 private:
  std::jthread thread_;
};

/// What the desk may find in the place of a file, in the words that refuse it.
inline constexpr std::string_view not_files[] = {"a named pipe", "a socket", "a folder", "a link"};

/// One of `not_files` made at `path`: a pipe lets go as `PipeLetGo` does while this lives, and a
/// link leads to a file beside it that is not empty, which could pass for what should stand there.
class NotAFileAt {
 public:
  NotAFileAt(const fs::path& path, std::string_view kind);

 private:
  std::optional<PipeLetGo> pipe_;
};

/// The text of what `action` throws, or "(nothing thrown)".
std::string error_of(const std::function<void()>& action);

}  // namespace reva::test
