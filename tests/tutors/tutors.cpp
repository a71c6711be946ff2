#include "tutors.hpp"

#include <cerrno>
#include <cstring>
#include <iterator>

#include <fmt/core.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "support/sandbox.hpp"

namespace reva::test {

fs::path programs() { return build_folder() / "tutors/node_modules"; }

void install_program(std::string_view name) {
  const auto bin = sandbox() / "bin";
  files::remove(bin / name);
  fs::create_symlink(programs() / ".bin" / name, bin / name);
}

fs::path use_long_temporary_folder() {
  auto folder = sandbox() / "tmp";
  const auto taken = folder.native().size() + 1;
  folder /= std::string(taken < 100 ? 100 - taken : 1, 'd');
  files::make_folders(folder);
  set_env("TMPDIR", folder);
  return folder;
}

SharedSockets::SharedSockets()
    : shared_{fmt::format("/tmp/cc-socks-{}", ::getuid())}, seen_{sandbox() / "shared-sockets"} {
  if (const auto threads = std::distance(fs::directory_iterator{"/proc/self/task"}, {});
      threads != 1) {
    missing_ = fmt::format(
        "the shared folder of sockets can be watched only from a process of one thread, as each "
        "test runs under ctest, and this one has {}",
        threads);
    return;
  }
  files::make_folders(seen_);
  made_ = !fs::exists(shared_);
  if (made_) fs::create_directory(shared_);
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount(seen_.c_str(), shared_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    missing_ =
        fmt::format("no mount namespace of its own can be made here: {}", std::strerror(errno));
    return;
  }
  mounted_ = true;
}

SharedSockets::~SharedSockets() {
  if (mounted_) ::umount2(shared_.c_str(), MNT_DETACH);
  std::error_code ignored;
  if (made_) fs::remove(shared_, ignored);
}

std::vector<std::string> SharedSockets::left() const {
  std::vector<std::string> found;
  std::error_code absent;
  for (const auto& entry : fs::recursive_directory_iterator{seen_, absent}) {
    found.push_back(entry.path());
  }
  return found;
}

std::vector<std::string> shared_sockets_under(const fs::path& folder) {
  std::vector<std::string> found;
  std::error_code absent;
  for (const auto& entry : fs::recursive_directory_iterator{folder, absent}) {
    if (entry.path().filename().string().starts_with("cc-socks")) found.push_back(entry.path());
  }
  return found;
}

}  // namespace reva::test
