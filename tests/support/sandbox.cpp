/*
 * Gives each test a folder and an environment of its own, with helpers that fill them. A listener,
 * added by main before the run, makes the folder and resets the environment as a test starts, and
 * removes the folder as it ends. The helpers find the folder through one shared variable, so those
 * that use it work only while a test is running. Others put obstacles where files should be, wait
 * for a condition or collect an error's text.
 */
#include "support/sandbox.hpp"

#include <cstdlib>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <fmt/core.h>
#include <gmock/gmock.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include "base/crypto.hpp"
#include "base/env.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "system/tasks.hpp"

extern char** environ;

namespace reva::test {
namespace {

constexpr std::string_view ordinary_tools =
    "awk base64 basename bash cat chmod cp cut date dirname env false find grep gzip head kill ln "
    "ls mkdir mktemp mv printf pwd rm sed seq sh sleep sort tail tar tee touch tr true wc yes";

std::optional<files::Scratch> folder;

// The names are copied first because unsetting a variable changes the list being walked. Names
// such as ASAN_OPTIONS are kept, so sanitizers keep their settings.
void empty_environment() {
  std::vector<std::string> names;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    names.emplace_back(text::split(*entry, "=").front());
  }
  for (const auto& name : names) {
    if (!name.ends_with("SAN_OPTIONS")) unset_env(name);
  }
}

void set_folder(const std::string& variable, const fs::path& path) {
  files::make_folders(path);
  set_env(variable, path);
}

class Isolation : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    folder.emplace(parent_, "reva-" + crypto::hex(crypto::random_bytes(5)));
    empty_environment();
    set_folder("HOME", home());
    set_folder("TMPDIR", sandbox() / "tmp");
    set_folder("XDG_DATA_HOME", home() / ".local/share");
    set_folder("XDG_CONFIG_HOME", home() / ".config");
    set_folder("XDG_CACHE_HOME", home() / ".cache");
    set_folder("XDG_RUNTIME_DIR", sandbox() / "run");
    // The folder must exist before the loop below links the ordinary tools into it.
    set_folder("PATH", sandbox() / "bin");
    set_folder("VELLACORD_SYSTEM_PATH", sandbox() / "bin");
    for (const auto tool : text::words(ordinary_tools)) allow_program(tool);

    set_env("VELLACORD_CLAUDE_BIN", sandbox() / "bin/claude");
    set_env("VELLACORD_CODEX_BIN", sandbox() / "bin/codex");
    set_env("VELLACORD_NO_UPDATE_CHECK", "1");
    set_env("VELLACORD_LOG", log_filter_);
    set_env("TZ", "UTC");
    // Nothing listens on the discard port, so these fail at once.
    set_env("all_proxy", "http://127.0.0.1:9");
    set_env("OLLAMA_URL", "http://127.0.0.1:9");
    set_env("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    log::configure();
  }

  void OnTestEnd(const testing::TestInfo&) override { folder.reset(); }

  // This and the log filter are read once, when main makes the listener, because each test start
  // replaces TMPDIR and VELLACORD_LOG. Read later, the parent would lie inside an earlier test's
  // removed folder.
  const fs::path parent_ = fs::canonical(fs::temp_directory_path());
  const std::string log_filter_ = env::get("VELLACORD_LOG").value_or("warn");
};

}  // namespace

// Throws when no test is running, since the optional is then empty.
fs::path sandbox() { return folder.value().path(); }
fs::path home() { return sandbox() / "home"; }

void set_env(const std::string& name, const std::string& value) {
  ::setenv(name.c_str(), value.c_str(), 1);
}

void unset_env(const std::string& name) { ::unsetenv(name.c_str()); }

fs::path install_script(std::string_view name, std::string_view body) {
  const auto script = sandbox() / "bin" / name;
  files::write_whole(script, fmt::format("#!/bin/sh\n{}\n", body), files::executable);
  return script;
}

std::string sandbox_file(std::string_view name, std::string_view text, fs::perms mode) {
  const auto path = sandbox() / name;
  files::write_whole(path, text);
  // Set last, so that a mode that forbids writing does not keep the text from being written.
  fs::permissions(path, mode);
  return path.string();
}

void allow_program(std::string_view name) {
  for (const fs::path system_folder : {"/usr/bin", "/bin", "/opt/homebrew/bin"}) {
    if (!files::exists(system_folder / name)) continue;
    // A link cannot be made over an existing name, so a script or an earlier link gives way. The
    // first system folder that has the program wins; if none has it, nothing changes.
    files::remove(sandbox() / "bin" / name);
    return fs::create_symlink(system_folder / name, sandbox() / "bin" / name);
  }
}

std::vector<fs::path> files_under(const fs::path& folder) {
  std::vector<fs::path> found;
  if (!fs::is_directory(folder)) return found;
  for (const auto& entry : fs::recursive_directory_iterator{folder}) {
    if (entry.is_regular_file()) found.push_back(entry.path());
  }
  return found;
}

PipeLetGo::PipeLetGo(const fs::path& path) {
  if (::mkfifo(path.c_str(), 0600) != 0) throw OsError(errno);
  thread_ = std::jthread{[path](std::stop_token stop) {
    using namespace std::chrono_literals;
    // When the owner goes away within five seconds, the thread stops here and never opens the
    // pipe.
    if (!sleep_for(stop, 5s)) return;
    while (sleep_for(stop, 20ms)) {
      // Non-blocking opens do not wait themselves: opening the write end frees a waiting reader,
      // and opening the read end a waiting writer. The loop goes on because another may come to
      // wait later.
      for (const int way : {O_WRONLY, O_RDONLY}) {
        Descriptor{::open(path.c_str(), way | O_NONBLOCK | O_CLOEXEC)};
      }
    }
  }};
}

NotAFileAt::NotAFileAt(const fs::path& path, std::string_view kind) {
  if (kind == "a named pipe") {
    pipe_.emplace(path);
  } else if (kind == "a socket") {
    // The socket's name stays in the folder after the descriptor is closed, and that name is the
    // obstacle.
    const Descriptor socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
    // One byte is held back so that the zero-filled address stays terminated.
    path.native().copy(address.sun_path, sizeof address.sun_path - 1);
    if (!socket ||
        ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      throw OsError(errno);
    }
  } else if (kind == "a folder") {
    files::make_folders(path);
  } else {
    const auto target = path.native() + ".target";
    files::write_whole(target, "x");
    fs::create_symlink(target, path);
  }
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // The condition is tried before the clock is read, so it runs at least once, and one that
  // already holds costs no sleep.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds{10});
  }
  return true;
}

// An exception that does not derive from std::exception passes through to the caller.
std::string error_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "(nothing thrown)";
}

}  // namespace reva::test

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  // The test framework takes ownership of the listener and deletes it.
  testing::UnitTest::GetInstance()->listeners().Append(new reva::test::Isolation);
  return RUN_ALL_TESTS();
}
