#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "base/descriptor.hpp"
#include "base/error.hpp"

namespace reva {

namespace fs = std::filesystem;

/// Failures are `OsError`s.
namespace files {

inline constexpr mode_t ordinary = 0666;
inline constexpr mode_t owner_only = 0600;
inline constexpr mode_t executable = 0777;

/// Where a file was to be read, something that is none: a pipe, a device or a socket, which an
/// open or a read could wait on for ever, or which has no end. Its `what()` names the path.
class NotAFile : public OsError {
 public:
  NotAFile(const fs::path& path, std::string_view kind);

  const fs::path& path() const { return path_; }
  /// "a named pipe", "a device", "a socket", and where only a file itself will do, "a folder" or
  /// "a link".
  const std::string& kind() const { return kind_; }

 private:
  fs::path path_;
  std::string kind_;
};

/// Where a file or a folder was to be, a link that leads to nothing: what it led to, perhaps on a
/// drive that is not attached, is not made anew in its place. Its `what()` names both.
class BrokenLink : public OsError {
 public:
  BrokenLink(const fs::path& link, const fs::path& target);
};

/// Whether a link in place of the file itself is followed; links in the folders above it are.
enum class Links { Followed, Refused };

/// The one way the desk opens a file of its own folders: nothing that stands in its place can
/// block the open or what follows. A pipe, a device or a socket is refused with `NotAFile` (a
/// folder with EISDIR) before a byte is read or written, and what is opened is the very file that
/// was looked at. `flags` are those of `open`.
Descriptor open_regular(const fs::path& file, int flags, mode_t mode = ordinary,
                        Links links = Links::Followed);
/// `open_regular` for reading.
Descriptor open_to_read(const fs::path& file, Links links = Links::Followed);
/// Refuses with `NotAFile` what `open_to_read` refuses, without opening it: for a file that a
/// library opens itself, as SQLite does a database (an open of the desk's own beside SQLite's
/// would let go of the locks SQLite holds on it). A file that is missing passes.
void refuse_other_than_file(const fs::path& file);
/// Refuses with `NotAFile` whatever stands at the path but a file itself, a folder and a link too:
/// for the files that a library makes and opens itself beside one it was given, as SQLite its
/// journals, which it never reaches through a link. A file that is missing passes.
void refuse_unless_file_itself(const fs::path& file);
/// Refuses with `BrokenLink` a link at the path that leads to nothing; all else passes.
void refuse_broken_link(const fs::path& path);
/// The whole of a file, opened as `open_to_read` opens it.
std::string read(const fs::path& file, Links links = Links::Followed);
/// Nothing when the file cannot be read, for whatever reason.
std::optional<std::string> try_read(const fs::path& file, Links links = Links::Followed);
/// Copies a file, opened as `open_to_read` opens it, to `to` as `write_whole` writes: whatever
/// stood at `to`, a pipe too, is replaced, never written into.
void copy(const fs::path& from, const fs::path& to, mode_t mode = ordinary);
/// Writes a sibling, flushes it and renames it into place: a reader, or the next start after a
/// crash, finds either the old content or all of the new.
void write_whole(const fs::path& file, std::string_view content, mode_t mode = ordinary);
/// As `write_whole`, without waiting for the disk: for what matters only while the machine stays
/// up, which a reader still finds whole, and which outlives a crash of the desk but not of the
/// machine.
void write_whole_unflushed(const fs::path& file, std::string_view content, mode_t mode = ordinary);
/// As `write_whole`, but never replaces what is there: while the name is taken, the next of
/// "-2", "-3", … goes before its extension. Answers the file that was written; a failure leaves
/// nothing behind.
fs::path write_new(const fs::path& file, std::string_view content, mode_t mode = ordinary);
/// The same for a name that ends in a suffix of several dots: "a.class.json", "a-2.class.json".
fs::path write_new(const fs::path& file, std::string_view content, std::string_view suffix,
                   mode_t mode = ordinary);

bool exists(const fs::path& path);
/// The entries of a folder in byte order; none when it cannot be listed.
std::vector<std::string> names_in(const fs::path& folder);
/// Removes each entry of the folder whose name `matches`, with all it holds, and gives how many.
std::size_t remove_named(const fs::path& folder,
                         const std::function<bool(std::string_view)>& matches);
/// Removes the siblings that writes of `file` cut off by a kill left beside it, and gives how
/// many. For a start, before anything could be writing the file.
std::size_t sweep_unfinished_writes(const fs::path& file);
/// A link in the way that leads to nothing is refused with `BrokenLink`; one to a folder is
/// followed.
void make_folders(const fs::path& folder);

/// Rights that the owner alone has: reading, writing and, for a folder, entering.
inline constexpr fs::perms owner_only_folder = fs::perms::owner_all;
inline constexpr fs::perms owner_only_file = fs::perms::owner_read | fs::perms::owner_write;

/// Makes the folder if need be, and narrows it to `owner_only_folder`. Gives the rights it had
/// if they were wider. Links are met as `make_folders` meets them.
std::optional<fs::perms> make_private_folder(const fs::path& folder);
/// Narrows a file that exists to `owner_only_file`, and gives the rights it had if they were
/// wider. With `create`, a missing file is made empty, with those rights from the start.
std::optional<fs::perms> make_private_file(const fs::path& file, bool create = false);
void rename(const fs::path& from, const fs::path& to);
/// Waits until what is written to a file, or the names a folder holds, is on the disk.
void flush(const fs::path& path);
/// Removes a file or a whole folder. What is not there is already removed.
void remove(const fs::path& path);

/// A new folder that only its owner can enter, removed with all it holds when this is dropped.
class Scratch {
 public:
  Scratch(const fs::path& parent, std::string_view name);
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch();

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace files
}  // namespace reva
