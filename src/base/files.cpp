#include "base/files.hpp"

#include <algorithm>
#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

#include "base/crypto.hpp"
#include "base/descriptor.hpp"
#include "base/error.hpp"
#include "base/scope_exit.hpp"

namespace reva::files {
namespace {

/// Takes away every right beyond `allowed`, and gives those it took away.
std::optional<fs::perms> narrow(const fs::path& path, fs::perms allowed) {
  std::error_code failure;
  const auto rights = fs::status(path, failure).permissions() & fs::perms::mask;
  if (failure) throw OsError(failure);
  if ((rights & ~allowed) == fs::perms::none) return std::nullopt;
  fs::permissions(path, rights & allowed, fs::perm_options::replace, failure);
  if (failure) throw OsError(failure);
  return rights;
}

Descriptor open(const fs::path& file, int flags, mode_t mode = 0) {
  Descriptor opened{::open(file.c_str(), flags | O_CLOEXEC, mode)};
  if (!opened) throw OsError(errno);
  return opened;
}

void write_all(const Descriptor& file, std::string_view content) {
  while (!content.empty()) {
    const auto written = ::write(file.get(), content.data(), content.size());
    if (written < 0 && errno != EINTR) throw OsError(errno);
    if (written > 0) content.remove_prefix(written);
  }
}

/// A sibling is named "<file>.<8 hex digits>.part".
constexpr std::size_t sibling_tag_bytes = 4;
constexpr std::string_view sibling_suffix = ".part";

fs::path sibling_of(const fs::path& file) {
  return fmt::format("{}.{}{}", file.string(), crypto::hex(crypto::random_bytes(sibling_tag_bytes)),
                     sibling_suffix);
}

bool is_sibling_of(std::string_view name, std::string_view file) {
  if (!name.starts_with(file) || !name.ends_with(sibling_suffix)) return false;
  name.remove_prefix(file.size());
  name.remove_suffix(sibling_suffix.size());
  return name.starts_with('.') && crypto::is_hex(name.substr(1), sibling_tag_bytes);
}

/// Writes a new sibling and flushes it to the disk.
void write_sibling(const fs::path& sibling, std::string_view content, mode_t mode, bool flushed) {
  const auto target = open(sibling, O_WRONLY | O_CREAT | O_EXCL, mode);
  write_all(target, content);
  if (flushed && ::fsync(target.get()) != 0) throw OsError(errno);
}

void write_flushed(const fs::path& sibling, std::string_view content, mode_t mode) {
  write_sibling(sibling, content, mode, true);
}

void replace_with_sibling(const fs::path& file, std::string_view content, mode_t mode,
                          bool flushed) {
  const fs::path sibling = sibling_of(file);
  ScopeExit discard{[&] { ::unlink(sibling.c_str()); }};
  write_sibling(sibling, content, mode, flushed);
  files::rename(sibling, file);
  discard.dismiss();
}

/// "notes.csv", then "notes-2.csv", "notes-3.csv", …, the number before `suffix`.
fs::path numbered(const fs::path& file, int number, std::string_view suffix) {
  if (number == 1) return file;
  const std::string name = file.filename().string();
  const std::string_view stem = std::string_view{name}.substr(0, name.size() - suffix.size());
  return file.parent_path() / fmt::format("{}-{}{}", stem, number, suffix);
}

/// Gives the whole file `sibling` the name `candidate`, unless that name is taken.
bool claim(const fs::path& sibling, const fs::path& candidate) {
  if (::link(sibling.c_str(), candidate.c_str()) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EPERM && errno != EOPNOTSUPP) throw OsError(errno);
  // A file system without hard links, as the FAT family of many a memory stick: the name is taken
  // by an empty file first, and the whole one then put in its place.
  if (const Descriptor taken{
          ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
      !taken) {
    if (errno == EEXIST) return false;
    throw OsError(errno);
  }
  if (::rename(sibling.c_str(), candidate.c_str()) != 0) {
    const int failure = errno;
    ::unlink(candidate.c_str());
    throw OsError(failure);
  }
  return true;
}

}  // namespace

namespace {

/// What stands at a path in place of a file, in words; nothing for a file, a folder or a link.
std::optional<std::string_view> kind_of_other(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return std::nullopt;
}

/// The same, a folder and a link among them.
std::optional<std::string_view> kind_of_non_file(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a link";
  return kind_of_other(mode);
}

template <class Each>
void read_chunks(const Descriptor& source, Each each) {
  std::array<char, 65536> chunk;
  while (const auto count = ::read(source.get(), chunk.data(), chunk.size())) {
    if (count < 0 && errno != EINTR) throw OsError(errno);
    if (count > 0) each(std::string_view{chunk.data(), static_cast<std::size_t>(count)});
  }
}

}  // namespace

NotAFile::NotAFile(const fs::path& path, std::string_view kind)
    : OsError(std::make_error_code(std::errc::invalid_argument),
              fmt::format("{} is {}, not a file", path.string(), kind)),
      path_(path),
      kind_(kind) {}

BrokenLink::BrokenLink(const fs::path& link, const fs::path& target)
    : OsError(std::make_error_code(std::errc::no_such_file_or_directory),
              fmt::format("{} is a link to {}, where there is nothing", link.string(),
                          target.string())) {}

namespace {

void refuse_other_than_file(const fs::path& file, Links links) {
  struct stat seen {};
  const int no_link = links == Links::Refused ? AT_SYMLINK_NOFOLLOW : 0;
  if (::fstatat(AT_FDCWD, file.c_str(), &seen, no_link) != 0) return;
  if (const auto kind = kind_of_other(seen.st_mode)) throw NotAFile(file, *kind);
}

}  // namespace

void refuse_other_than_file(const fs::path& file) { refuse_other_than_file(file, Links::Followed); }

void refuse_unless_file_itself(const fs::path& file) {
  struct stat seen {};
  if (::lstat(file.c_str(), &seen) != 0) return;
  if (const auto kind = kind_of_non_file(seen.st_mode)) throw NotAFile(file, *kind);
}

void refuse_broken_link(const fs::path& path) {
  std::error_code unreadable;
  if (!fs::is_symlink(fs::symlink_status(path, unreadable))) return;
  if (fs::status(path, unreadable).type() != fs::file_type::not_found) return;
  throw BrokenLink(path, fs::read_symlink(path, unreadable));
}

Descriptor open_regular(const fs::path& file, int flags, mode_t mode, Links links) {
  // Without waiting: the open of a pipe waits for its other end, that of some devices for the
  // device.
  const int no_link = links == Links::Refused ? O_NOFOLLOW : 0;
  Descriptor opened{
      ::open(file.c_str(), flags | O_NONBLOCK | O_NOCTTY | no_link | O_CLOEXEC, mode)};
  if (!opened) {
    // A pipe that nobody reads is not opened for writing at all.
    const int failure = errno;
    refuse_other_than_file(file, links);
    throw OsError(failure);
  }
  struct stat seen {};
  if (::fstat(opened.get(), &seen) != 0) throw OsError(errno);
  if (const auto kind = kind_of_other(seen.st_mode)) throw NotAFile(file, *kind);
  if (S_ISDIR(seen.st_mode)) throw OsError(EISDIR);
  const int status = ::fcntl(opened.get(), F_GETFL);
  if (status < 0 || ::fcntl(opened.get(), F_SETFL, status & ~O_NONBLOCK) != 0) throw OsError(errno);
  return opened;
}

Descriptor open_to_read(const fs::path& file, Links links) {
  return open_regular(file, O_RDONLY, 0, links);
}

std::string read(const fs::path& file, Links links) {
  const auto source = open_to_read(file, links);
  std::string content;
  read_chunks(source, [&](std::string_view chunk) { content.append(chunk); });
  return content;
}

std::optional<std::string> try_read(const fs::path& file, Links links) {
  try {
    return read(file, links);
  } catch (const OsError&) {
    return std::nullopt;
  }
}

void copy(const fs::path& from, const fs::path& to, mode_t mode) {
  const auto source = open_to_read(from);
  const fs::path sibling = sibling_of(to);
  ScopeExit discard{[&] { ::unlink(sibling.c_str()); }};
  {
    const auto target = open(sibling, O_WRONLY | O_CREAT | O_EXCL, mode);
    read_chunks(source, [&](std::string_view chunk) { write_all(target, chunk); });
    if (::fsync(target.get()) != 0) throw OsError(errno);
  }
  files::rename(sibling, to);
  discard.dismiss();
}

void write_whole(const fs::path& file, std::string_view content, mode_t mode) {
  replace_with_sibling(file, content, mode, true);
}

void write_whole_unflushed(const fs::path& file, std::string_view content, mode_t mode) {
  replace_with_sibling(file, content, mode, false);
}

fs::path write_new(const fs::path& file, std::string_view content, mode_t mode) {
  return write_new(file, content, file.extension().string(), mode);
}

fs::path write_new(const fs::path& file, std::string_view content, std::string_view suffix,
                   mode_t mode) {
  if (!file.filename().string().ends_with(suffix)) suffix = {};
  const fs::path sibling = sibling_of(file);
  // The sibling goes in any case: once linked, the file has a name of its own.
  ScopeExit discard{[&] { ::unlink(sibling.c_str()); }};
  write_flushed(sibling, content, mode);
  constexpr int most_tries = 10000;
  for (int number = 1; number <= most_tries; ++number) {
    const auto candidate = numbered(file, number, suffix);
    if (claim(sibling, candidate)) return candidate;
  }
  throw OsError(EEXIST);
}

bool exists(const fs::path& path) {
  std::error_code unreadable;
  return fs::exists(path, unreadable);
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code unreadable;
  for (fs::directory_iterator entry{folder, unreadable}; entry != fs::directory_iterator{};
       entry.increment(unreadable)) {
    names.push_back(entry->path().filename());
  }
  std::ranges::sort(names);
  return names;
}

std::size_t remove_named(const fs::path& folder,
                         const std::function<bool(std::string_view)>& matches) {
  std::size_t removed = 0;
  for (const auto& name : names_in(folder)) {
    if (!matches(name)) continue;
    files::remove(folder / name);
    ++removed;
  }
  return removed;
}

std::size_t sweep_unfinished_writes(const fs::path& file) {
  const std::string name = file.filename();
  return remove_named(file.parent_path(),
                      [&](std::string_view other) { return is_sibling_of(other, name); });
}

void make_folders(const fs::path& folder) {
  std::error_code failure;
  fs::create_directories(folder, failure);
  if (!failure) return;
  for (auto above = folder; !above.empty() && above != above.root_path();
       above = above.parent_path()) {
    refuse_broken_link(above);
  }
  throw OsError(failure);
}

std::optional<fs::perms> make_private_folder(const fs::path& folder) {
  if (folder.has_parent_path()) make_folders(folder.parent_path());
  if (::mkdir(folder.c_str(), 0700) == 0) return std::nullopt;
  if (errno != EEXIST) throw OsError(errno);
  refuse_broken_link(folder);
  return narrow(folder, owner_only_folder);
}

std::optional<fs::perms> make_private_file(const fs::path& file, bool create) {
  if (create && Descriptor{::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)}) {
    return std::nullopt;
  }
  if (!files::exists(file)) return std::nullopt;
  return narrow(file, owner_only_file);
}

void rename(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throw OsError(errno);
}

void flush(const fs::path& path) {
  // Without waiting, as a pipe in its place would have the open wait.
  if (::fsync(open(path, O_RDONLY | O_NONBLOCK).get()) != 0) throw OsError(errno);
}

void remove(const fs::path& path) {
  std::error_code failure;
  fs::remove_all(path, failure);
  if (failure) throw OsError(failure);
}

Scratch::Scratch(const fs::path& parent, std::string_view name) : path_(parent / name) {
  make_folders(parent);
  if (::mkdir(path_.c_str(), 0700) != 0) throw OsError(errno);
}

Scratch::~Scratch() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

}  // namespace reva::files
