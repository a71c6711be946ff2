#include "video/frames/kit.hpp"

#include <array>
#include <cerrno>
#include <set>
#include <span>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/crypto.hpp"
#include "base/descriptor.hpp"
#include "base/embedded.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/log.hpp"
#include "base/unicode.hpp"
#include "platform/folders.hpp"
#include "system/tasks.hpp"
#include "video/frames/policy.hpp"

namespace reva::embedded {
/// Written by cmake/Embed.cmake from the kit that cmake/VideoTemplates.cmake makes.
std::span<const File> video_kit_files();
}  // namespace reva::embedded

namespace reva::video::frames {

const std::vector<std::string>& font_files() {
  static const std::vector<std::string> names{
      "fraunces-latin-standard-normal.woff2",   "fraunces-latin-ext-standard-normal.woff2",
      "inter-latin-wght-normal.woff2",          "inter-latin-ext-wght-normal.woff2",
      "jetbrains-mono-latin-wght-normal.woff2", "jetbrains-mono-latin-ext-wght-normal.woff2"};
  return names;
}

namespace {

/// Whether `file` is a regular file, itself no link, of exactly `content`.
bool has_bytes(const fs::path& file, std::string_view content) {
  Descriptor opened;
  try {
    opened = files::open_to_read(file, files::Links::Refused);
  } catch (const OsError&) {
    return false;
  }
  struct stat seen {};
  if (::fstat(opened.get(), &seen) != 0 ||
      static_cast<std::size_t>(seen.st_size) != content.size()) {
    return false;
  }
  std::array<char, 65536> chunk;
  while (!content.empty()) {
    const auto count = ::read(opened.get(), chunk.data(), std::min(chunk.size(), content.size()));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    const auto got = static_cast<std::size_t>(count);
    if (std::string_view{chunk.data(), got} != content.substr(0, got)) return false;
    content.remove_prefix(got);
  }
  return true;
}

/// Whether `dir` holds the file the program carries at its path, with the same bytes, reached
/// through no link: what a power cut, a full disk or another program left there is never taken
/// for it.
bool holds(const fs::path& dir, const embedded::File& carried) {
  std::error_code error;
  auto at = dir;
  if (!fs::is_directory(fs::symlink_status(at, error))) return false;
  for (const auto& part : fs::path{carried.path}.parent_path()) {
    at /= part;
    if (!fs::is_directory(fs::symlink_status(at, error))) return false;
  }
  return has_bytes(dir / carried.path, carried.content);
}

}  // namespace

std::optional<Kit> Kit::locate(const fs::path& dir) {
  for (const auto& carried : embedded::video_kit_files()) {
    if (!holds(dir, carried)) return std::nullopt;
  }
  return Kit{.dir = dir, .fonts = dir / "fonts", .mermaid = dir / "vendor" / "mermaid.min.js"};
}

namespace {

/// A kit is named by the first 16 hex digits of the digest of its paths and contents.
constexpr std::size_t digest_bytes = 8;
/// One being written is named "<digest>.<8 hex digits>.part" until it is whole.
constexpr std::size_t part_tag_bytes = 4;
constexpr std::string_view part_suffix = ".part";
/// How often a reader looks again at a lock that another holds.
constexpr std::chrono::milliseconds lock_retry{20};

const std::string& own_digest() {
  static const std::string digest = [] {
    crypto::Sha256 sha;
    for (const auto& [path, content] : embedded::video_kit_files()) {
      sha.add(fmt::format("{}\n{}\n", path, content.size()));
      sha.add(content);
    }
    return sha.hex().substr(0, 2 * digest_bytes);
  }();
  return digest;
}

/// Whether `name` is that of a kit, whole or being written, in the desk's folder of kits.
bool is_kit_name(std::string_view name) {
  const auto digest = name.substr(0, 2 * digest_bytes);
  if (auto part = name.substr(digest.size()); !part.empty()) {
    if (!part.starts_with('.')) return false;
    part.remove_prefix(1);
    if (!part.ends_with(part_suffix)) return false;
    part.remove_suffix(part_suffix.size());
    if (!crypto::is_hex(part, part_tag_bytes)) return false;
  }
  return crypto::is_hex(digest, digest_bytes);
}

/// Opens the folder `name` of `at`, itself no link; an empty descriptor where there is none.
Descriptor folder_at(int at, const char* name) {
  return Descriptor{::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
}

/// The folder of kits, made where it is missing. A link in its place is refused: the desk would
/// write into, and clear away, whatever folder it leads to.
Descriptor kits_folder(const fs::path& root) {
  files::make_folders(root);
  auto folder = folder_at(AT_FDCWD, root.c_str());
  if (folder) return folder;
  const int failure = errno;
  std::error_code ignored;
  if (fs::is_symlink(fs::symlink_status(root, ignored))) {
    throw std::runtime_error("it is a link to another folder, which Vellacord does not follow");
  }
  throw OsError(failure);
}

/// Takes the lock `how` on `folder` at `path`, by one thread or process at a time where it is
/// exclusive, let go when the descriptor is dropped or its holder dies. Whoever holds it is waited
/// for at most `patience`, and no longer than `stop` allows.
void take_lock(const Descriptor& folder, int how, const fs::path& path, const std::stop_token& stop,
               std::chrono::milliseconds patience) {
  const auto given_up = std::chrono::steady_clock::now() + patience;
  while (::flock(folder.get(), how | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) throw OsError(errno);
    if (std::chrono::steady_clock::now() >= given_up) {
      const auto seconds =
          std::max<std::int64_t>(1, std::chrono::ceil<std::chrono::seconds>(patience).count());
      throw Refusal(
          "Vellacord waited {} second{} for the folder of its video templates ({}), which another "
          "program holds. Try again once that program is done with it.",
          seconds, seconds == 1 ? "" : "s", platform::shown_path(path));
    }
    if (!sleep_for(stop, lock_retry)) throw Stopped();
  }
}

/// The whole kit at `dir` in the folder of kits, held shared for as long as a copy of it lives, so
/// that the clean-up of another build sees it read and leaves it alone.
std::optional<Kit> held_in_use(const Descriptor& kits, const fs::path& dir,
                               const std::stop_token& stop, std::chrono::milliseconds patience) {
  auto folder = std::make_shared<Descriptor>(folder_at(kits.get(), dir.filename().c_str()));
  if (!*folder) return std::nullopt;
  take_lock(*folder, LOCK_SH, dir, stop, patience);
  // Removed and written again meanwhile, the kit is another folder than the one held.
  struct stat held {};
  struct stat there {};
  if (::fstat(folder->get(), &held) != 0 || ::lstat(dir.c_str(), &there) != 0 ||
      held.st_dev != there.st_dev || held.st_ino != there.st_ino) {
    return std::nullopt;
  }
  auto kit = Kit::locate(dir);
  if (kit) kit->in_use = std::move(folder);
  return kit;
}

/// Clears the folder of kits of what is not this build's whole kit: another build's kit unless a
/// reader holds it, what a kill left of a write, and `own` where it is no longer whole.
void remove_unused(const Descriptor& kits, const fs::path& root, const fs::path& own) {
  for (const auto& name : files::names_in(root)) {
    if (!is_kit_name(name)) continue;
    if (name != own.filename()) {
      // Held while it goes, so that a reader that opened it meanwhile finds it gone.
      const auto other = folder_at(kits.get(), name.c_str());
      if (other && ::flock(other.get(), LOCK_EX | LOCK_NB) != 0) continue;
      files::remove(root / name);
    } else {
      files::remove(root / name);
    }
  }
}

/// Writes the kit into a new sibling of `dir` and renames it into place whole. What is not in use
/// goes first: with the folder of kits held, none of it is being written.
void write_out(const Descriptor& kits, const fs::path& dir) {
  const auto root = dir.parent_path();
  remove_unused(kits, root, dir);
  const files::Scratch part{
      root, fmt::format("{}.{}{}", dir.filename().string(),
                        crypto::hex(crypto::random_bytes(part_tag_bytes)), part_suffix)};
  std::set<fs::path> folders{part.path()};
  for (const auto& [path, content] : embedded::video_kit_files()) {
    const auto file = part.path() / path;
    files::make_folders(file.parent_path());
    files::write_whole(file, content);
    folders.insert(file.parent_path());
  }
  // Only a kit whose every byte is on the disk is given the name that says it is whole.
  for (const auto& folder : folders) files::flush(folder);
  files::rename(part.path(), dir);
  files::flush(root);
}

}  // namespace

std::variant<Kit, std::string> Kit::own(const fs::path& data_dir, const std::stop_token& stop,
                                        std::chrono::milliseconds patience) {
  const auto root = data_dir / "video-templates";
  const auto dir = root / own_digest();
  try {
    const auto kits = kits_folder(root);
    if (auto kit = held_in_use(kits, dir, stop, patience)) return *std::move(kit);
    // One reader writes while the others wait for it, and then find the kit it wrote.
    take_lock(kits, LOCK_EX, root, stop, patience);
    if (auto kit = held_in_use(kits, dir, stop, patience)) return *std::move(kit);
    write_out(kits, dir);
    if (auto kit = held_in_use(kits, dir, stop, patience)) return *std::move(kit);
  } catch (const Stopped&) {
    throw;
  } catch (const Refusal& held) {
    log::warn("the video template kit in {} was not had: {}", root.string(), held.what());
    return held.what();
  } catch (const std::exception& failed) {
    log::error("the video template kit could not be written to {}: {}", dir.string(),
               failed.what());
    return fmt::format("Vellacord's video templates couldn't be written to {} ({}).",
                       platform::shown_path(root), failed.what());
  }
  return std::string{kit_missing_words};
}

Kit Kit::required(const fs::path& data_dir, const std::stop_token& stop) {
  auto kit = own(data_dir, stop);
  if (auto* words = std::get_if<std::string>(&kit)) throw Refusal(std::move(*words));
  return std::get<Kit>(std::move(kit));
}

namespace {

std::string template_text(const fs::path& dir, const std::string& name) {
  const auto unreadable = [&](const std::string& why) {
    return Refusal("Vellacord's video template {} can't be read ({}). Reinstall the desk.", name,
                   why);
  };
  std::string text;
  try {
    text = files::read(dir / name, files::Links::Refused);
  } catch (const OsError& failure) {
    throw unreadable(failure.what());
  }
  if (!unicode::is_valid(text))
    throw unreadable(std::error_code(EILSEQ, std::generic_category()).message());
  return text;
}

}  // namespace

Templates Templates::load(const fs::path& dir) {
  Templates templates;
  using enum script::Template;
  for (const auto which : {Title, Chapter, Card, Quote, List, Diagram, Code}) {
    const auto& name = script::name(which);
    templates.pages[name] = with_frame_policy(template_text(dir, name + ".html"));
  }
  templates.css = template_text(dir, "frame.css");
  // Every page carries its policy from the start, as a run of HyperFrames would give it one.
  templates.index = with_frame_policy(template_text(dir, "index.html"));
  return templates;
}

const std::string& Templates::page(script::Template which) const {
  return pages.at(script::name(which));
}

}  // namespace reva::video::frames
