#include "video/frames/kit.hpp"

#include <array>
#include <cerrno>
#include <fstream>
#include <set>
#include <span>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/crypto.hpp"
#include "base/descriptor.hpp"
#include "base/embedded.hpp"
#include "base/error.hpp"
#include "base/log.hpp"
#include "base/unicode.hpp"
#include "platform/folders.hpp"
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
  const Descriptor opened{::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
  struct stat seen {};
  if (!opened || ::fstat(opened.get(), &seen) != 0 || !S_ISREG(seen.st_mode) ||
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

/// The folder of kits, held by this reader alone until the descriptor is dropped: by one thread or
/// process at a time, whichever desk or program it is, and let go by the system when it dies.
Descriptor held_alone(const fs::path& root) {
  files::make_folders(root);
  Descriptor folder{::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (!folder) throw OsError(errno);
  while (::flock(folder.get(), LOCK_EX) != 0) {
    if (errno != EINTR) throw OsError(errno);
  }
  return folder;
}

/// Writes the kit into a new sibling of `dir` and renames it into place whole. The kits of other
/// builds go first, with what a kill left of a write and a folder of this name no longer whole:
/// with the folder held, none of them is being written.
void write_out(const fs::path& dir) {
  const auto root = dir.parent_path();
  files::remove_named(root, is_kit_name);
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

std::variant<Kit, std::string> Kit::own(const fs::path& data_dir) {
  const auto dir = data_dir / "video-templates" / own_digest();
  if (auto kit = locate(dir)) return *std::move(kit);
  try {
    // One reader writes while the others wait for it, and then find the kit it wrote.
    const auto writing = held_alone(dir.parent_path());
    if (auto kit = locate(dir)) return *std::move(kit);
    write_out(dir);
    if (auto kit = locate(dir)) return *std::move(kit);
  } catch (const std::exception& failed) {
    log::error("the video template kit could not be written to {}: {}", dir.string(),
               failed.what());
    return fmt::format("Vellacord's video templates couldn't be written to {} ({}).",
                       platform::shown_path(dir.parent_path()), failed.what());
  }
  return std::string{kit_missing_words};
}

Kit Kit::required(const fs::path& data_dir) {
  auto kit = own(data_dir);
  if (auto* words = std::get_if<std::string>(&kit)) throw Refusal(std::move(*words));
  return std::get<Kit>(std::move(kit));
}

namespace {

std::string template_text(const fs::path& dir, const std::string& name) {
  const auto unreadable = [&](const std::string& why) {
    return Refusal("Vellacord's video template {} can't be read ({}). Reinstall the desk.", name,
                   why);
  };
  std::ifstream in(dir / name, std::ios::binary);
  if (!in) throw unreadable(std::error_code(errno, std::generic_category()).message());
  std::ostringstream whole;
  whole << in.rdbuf();
  if (in.bad()) throw unreadable(std::error_code(EIO, std::generic_category()).message());
  auto text = std::move(whole).str();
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
