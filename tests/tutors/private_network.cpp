#include "private_network.hpp"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <fmt/core.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/descriptor.hpp"

namespace reva::test {
namespace {

bool write_proc(const char* path, std::string_view line) {
  const Descriptor file{::open(path, O_WRONLY | O_CLOEXEC)};
  return file.get() >= 0 && ::write(file.get(), line.data(), line.size()) == std::ssize(line);
}

/// Becomes root of a new user namespace, mapped to whoever we are outside it.
bool enter_user_namespace() {
  const auto uid = ::getuid();
  const auto gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
  return write_proc("/proc/self/setgroups", "deny") &&
         write_proc("/proc/self/uid_map", fmt::format("0 {} 1", uid)) &&
         write_proc("/proc/self/gid_map", fmt::format("0 {} 1", gid));
}

}  // namespace

std::optional<std::string> enter_private_network() {
  if (::unshare(CLONE_NEWNET) != 0) {
    const std::string as_root = std::strerror(errno);
    if (!enter_user_namespace()) {
      return fmt::format(
          "no private network can be made here: a network namespace was refused ({}), and so was "
          "a user namespace ({})",
          as_root, std::strerror(errno));
    }
  }
  const Descriptor socket{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
  ifreq loopback{};
  std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
  if (socket.get() < 0 || ::ioctl(socket.get(), SIOCGIFFLAGS, &loopback) != 0) {
    return fmt::format("the private network's loopback cannot be read: {}", std::strerror(errno));
  }
  loopback.ifr_flags |= IFF_UP;
  if (::ioctl(socket.get(), SIOCSIFFLAGS, &loopback) != 0) {
    return fmt::format("the private network's loopback stays down: {}", std::strerror(errno));
  }
  return std::nullopt;
}

bool sees_only_loopback() {
  auto* interfaces = ::if_nameindex();
  if (interfaces == nullptr) return false;
  bool only_loopback = true;
  for (auto* entry = interfaces; entry->if_index != 0; ++entry) {
    only_loopback &= std::string_view{entry->if_name} == "lo";
  }
  ::if_freenameindex(interfaces);
  return only_loopback;
}

}  // namespace reva::test
