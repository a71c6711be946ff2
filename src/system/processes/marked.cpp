/*
 * Walks the numbered folders of /proc and hands the caller each other process whose environment
 * has an entry with the wanted beginning. Raw directory entries land in a stack array, numeric
 * names become ids, and each environ file is read in turn into the caller's one buffer. A text
 * given to `found` therefore lasts only until that call returns, as the next process overwrites
 * it. Off Linux nothing is ever found.
 */
#include "system/processes/marked.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/syscall.h>
#endif

namespace reva::process {
namespace {

#ifdef __linux__
/// As the kernel lays out each entry of a folder.
struct FolderEntry {
  std::uint64_t inode;
  std::int64_t offset;
  unsigned short length;
  unsigned char type;
  // The start of a null-terminated name that runs on past the struct, within the entry's `length`
  // bytes.
  char name[1];
};

/// A process id, if `name` is one.
pid_t as_pid(const char* name) {
  pid_t pid = 0;
  if (*name == '\0') return 0;
  for (; *name != '\0'; ++name) {
    // Checked before the multiplication, so the largest result, 1,000,000,009, still fits a 32-bit
    // id.
    if (*name < '0' || *name > '9' || pid > 100'000'000) return 0;
    pid = pid * 10 + (*name - '0');
  }
  return pid;
}

/// Reads as much of `path` as `buffer` holds; gives how much.
std::size_t read_start(const char* path, std::span<char> buffer) {
  const int file = ::open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return 0;
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const auto got = ::read(file, buffer.data() + filled, buffer.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(file);
  return filled;
}

void look_in(pid_t pid, std::string_view entry_start, std::span<char> buffer, MarkFound found,
             void* context) {
  char path[48] = "/proc/";
  char digits[16];
  int count = 0;
  // Digits come out last first, 407 as 7, 0, 4, and are copied back in reverse to give
  // /proc/407/environ.
  for (pid_t rest = pid; rest > 0; rest /= 10) digits[count++] = static_cast<char>('0' + rest % 10);
  std::size_t at = 6;
  while (count > 0) path[at++] = digits[--count];
  std::memcpy(path + at, "/environ", sizeof "/environ");

  const std::string_view environment{buffer.data(), read_start(path, buffer)};
  for (std::size_t start = 0; start < environment.size();) {
    // An entry cut short by the buffer's end has no null, so `npos` becomes the end of the text.
    const auto end = std::min(environment.find('\0', start), environment.size());
    const auto entry = environment.substr(start, end - start);
    if (entry.starts_with(entry_start)) {
      found(context, pid, entry.substr(entry_start.size()));
      // One match is enough: a process is reported at most once per walk.
      return;
    }
    start = end + 1;
  }
}
#endif

}  // namespace

void for_each_marked(std::string_view entry_start, std::span<char> buffer, MarkFound found,
                     void* context) {
#ifdef __linux__
  const int folder = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  const pid_t self = ::getpid();
  alignas(FolderEntry) char entries[8192];
  for (;;) {
    const auto got = ::syscall(SYS_getdents64, folder, entries, sizeof entries);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const FolderEntry*>(entries + at);
      at += entry->length;
      const pid_t pid = as_pid(entry->name);
      if (pid > 0 && pid != self) look_in(pid, entry_start, buffer, found, context);
    }
  }
  ::close(folder);
#else
  // Another process's environment is not readable here; its group and its record still end it.
  (void)entry_start, (void)buffer, (void)found, (void)context;
#endif
}

}  // namespace reva::process
