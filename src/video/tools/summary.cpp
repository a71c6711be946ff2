/*
 * Describes the state of the video tools for display: one row each for Node, HyperFrames, the
 * headless shell and FFmpeg, with totals for what is still to be fetched. Each row is built as
 * found or missing from the same discovery result, and the action it carries decides whether its
 * sizes enter the totals. The space on the disk and the contents of the tools' folder are read
 * afresh each time. Removal of that folder is here too.
 */
#include "video/tools/summary.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>
#include <sys/statvfs.h>

#include "base/unicode.hpp"
#include "video/tools/install.hpp"
#include "video/tools/layout.hpp"

namespace reva::video::tools {
namespace {

// A path on Linux may hold bytes that aren't valid UTF-8, so it is converted with loss for
// display. The result isn't meant for opening the file.
std::string text_of(const fs::path& path) { return unicode::lossy(path.string()); }

// Without a pinned Node package for this kind of computer there is nothing to download, so the
// sentence asks for an installed Node instead.
std::string download_sentence() {
  if (!node_package_here()) {
    return fmt::format(
        "This desk has no Node of its own for this kind of computer: install Node "
        "{} or newer, then refresh.",
        oldest_node);
  }
  return fmt::format(
      "The desk downloads its own Node {} and npm from the npm registry, about {} MB, and checks "
      "them against the digests that its pinned list records.",
      node_release, node_download_mb);
}

// The counterpart of Component::here. summarize() adds the two sizes up only when the action is
// "download" or "install".
Component missing(std::string id, std::string label, std::string required, std::uint64_t download,
                  std::uint64_t disk, std::string action, std::string why) {
  return {.id = std::move(id),
          .label = std::move(label),
          .found = false,
          .version = std::nullopt,
          .path = std::nullopt,
          .required = std::move(required),
          .source = "",
          .download_bytes = download,
          .disk_bytes = disk,
          .action = std::move(action),
          .why = std::move(why),
          .guide = std::nullopt};
}

Component node_row(const Found& found) {
  const auto required = fmt::format("{} or newer", oldest_node);
  if (const auto& node = found.node) {
    const auto why = node->source == "desk"
                         ? fmt::format("The desk's own Node {}.", node->version)
                         : fmt::format("Node {} on this machine runs HyperFrames.", node->version);
    return Component::here("node", "Node", required, node->version, node->node, node->source, why);
  }
  // A Node that is too old counts as missing, but its version is named so that the learner sees
  // why the one they have wasn't taken.
  const auto why =
      found.too_old
          ? fmt::format("Node {} on this machine is too old: HyperFrames needs {} or newer. {}",
                        *found.too_old, oldest_node, download_sentence())
          : fmt::format("HyperFrames runs on Node {} or newer, and none was found. {}", oldest_node,
                        download_sentence());
  return missing("node", "Node", required, node_download_bytes, 200'000'000, "download", why);
}

Component hyperframes_row(const fs::path& data_dir, const Found& found) {
  const std::string version{hyperframes_release};
  if (std::holds_alternative<hyperframes::Installed>(found.hyperframes)) {
    return Component::here(
        "hyperframes", "HyperFrames", version, version, hyperframes_entry(data_dir), "desk",
        fmt::format("HyperFrames {} (Apache-2.0) checks, snapshots and renders the videos, "
                    "installed under the profile.",
                    version));
  }
  // Null unless an install was found that no longer fits. Its reason then opens the sentence in
  // place of the general description.
  const auto* stale = std::get_if<hyperframes::Stale>(&found.hyperframes);
  const auto why =
      stale ? fmt::format("{} About 33 MB from npm, this exact version only.", stale->reason)
            : fmt::format(
                  "HyperFrames (Apache-2.0) checks, snapshots and renders the "
                  "videos. The desk installs version {} from npm under the "
                  "profile, about 33 MB, and never updates it on its own.",
                  version);
  return missing("hyperframes", "HyperFrames", version, 33'000'000, 120'000'000, "install", why);
}

Component chrome_row(const Found& found) {
  const auto build = chrome_build();
  if (const auto& shell = found.chrome) {
    // The required column keeps the pinned build, while the version and place are those of the
    // shell that was found, which may lie outside the profile.
    const auto why = shell->source == "desk"
                         ? fmt::format("The build HyperFrames draws with, {}, under the profile.",
                                       shell->version)
                         : fmt::format("The build HyperFrames draws with, {}, already in {}.",
                                       shell->version, shell->place);
    return Component::here("chrome", "Chrome headless shell", build, shell->version, shell->path,
                           shell->source, why);
  }
  return missing("chrome", "Chrome headless shell", build, 97'500'000, 194'000'000, "download",
                 fmt::format("HyperFrames draws every frame in Chrome's headless shell, build {}, "
                             "so a video looks the same on every machine. HyperFrames fetches it "
                             "from Google's Chrome for Testing downloads into the desk's folder, "
                             "about 98 MB.",
                             build));
}

Component ffmpeg_row(const Found& found) {
  const std::string required = "any recent release";
  const auto& ffmpeg = found.ffmpeg;
  // FFmpeg counts as found only when it can do the whole job. With ffprobe absent the row is a
  // missing one, and its text says that only ffprobe is lacking.
  if (ffmpeg && ffmpeg->makes_videos()) {
    return Component::here(
        "ffmpeg", "FFmpeg", required, ffmpeg->version, ffmpeg->path, "found",
        fmt::format("FFmpeg {} on this machine encodes the video and measures it.",
                    ffmpeg->version));
  }
  // The action "system" with zero sizes keeps this row out of the download totals, since the
  // learner installs FFmpeg. The guide is set on this row alone.
  auto row = missing("ffmpeg", "FFmpeg", required, 0, 0, "system",
                     ffmpeg ? fmt::format("FFmpeg {} on this machine encodes the video, but its "
                                          "ffprobe, which measures it, wasn't found: install "
                                          "FFmpeg's ffprobe too, then refresh.",
                                          ffmpeg->version)
                            : "HyperFrames encodes the video with FFmpeg. Common FFmpeg builds are "
                              "GPL, so the desk doesn't download one: install it on this machine, "
                              "then refresh.");
  row.guide = std::string{ffmpeg_guide};
  return row;
}

/// Whether anything but empty folders lies in the folder: the ones an install prepares first
/// are no sign that it left anything behind.
bool holds_more_than_folders(const fs::path& folder) {
  std::error_code failure;
  // With an error code the iterator doesn't throw: a folder that is missing or can't be opened
  // yields no entries, and the answer is false.
  fs::recursive_directory_iterator entry{folder, failure};
  for (const fs::recursive_directory_iterator end; !failure && entry != end;
       entry.increment(failure)) {
    if (!entry->is_directory(failure)) return true;
  }
  return false;
}

// A folder that is already gone counts as removed. Any other error comes back as a sentence, and
// none means success.
std::optional<std::string> remove_path(const fs::path& folder) {
  std::error_code failure;
  fs::remove_all(folder, failure);
  if (failure && failure != std::errc::no_such_file_or_directory) {
    return fmt::format("Could not remove {}: {}", folder.string(), failure.message());
  }
  return std::nullopt;
}

}  // namespace

// A found tool has nothing left to fetch, so its sizes are zero and its action is "none", which
// summarize() skips.
Component Component::here(std::string id, std::string label, std::string required,
                          std::string version, const fs::path& path, std::string source,
                          std::string why) {
  return {.id = std::move(id),
          .label = std::move(label),
          .found = true,
          .version = std::move(version),
          .path = text_of(path),
          .required = std::move(required),
          .source = std::move(source),
          .download_bytes = 0,
          .disk_bytes = 0,
          .action = "none",
          .why = std::move(why),
          .guide = std::nullopt};
}

std::optional<std::uint64_t> free_bytes(const fs::path& path) {
  std::error_code failure;
  auto existing = path;
  // statvfs needs a path that exists, and the tools' folder may not yet. The loop climbs to the
  // nearest existing parent: for /home/a/desk/tools with only /home/a present, /home/a is
  // measured. The root is its own parent, so the second test keeps the climb from going on for
  // ever.
  while (!fs::exists(existing, failure)) {
    if (!existing.has_parent_path() || existing.parent_path() == existing) return std::nullopt;
    existing = existing.parent_path();
  }
  const auto name = existing.string();
  // c_str() would end at a NUL inside the name, and the space of some other path would be
  // measured.
  if (name.find('\0') != std::string::npos) return std::nullopt;
  struct statvfs disk {};
  if (::statvfs(name.c_str(), &disk) != 0) return std::nullopt;
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1,000,000 blocks of
  // 4096 bytes are 4,096,000,000 bytes.
  const auto fragment = static_cast<std::uint64_t>(disk.f_frsize);
  const auto blocks = static_cast<std::uint64_t>(disk.f_bavail);
  // Dividing first shows whether the product would overflow. It is then held at the largest value,
  // as wrapping round could make a huge disk look full.
  if (fragment != 0 && blocks > std::numeric_limits<std::uint64_t>::max() / fragment) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return fragment * blocks;
}

// The rows keep this order in the result: Node, HyperFrames, the shell, FFmpeg.
VideoTools summarize(const fs::path& data_dir, const Found& found) {
  VideoTools tools{.components = {node_row(found), hyperframes_row(data_dir, found),
                                  chrome_row(found), ffmpeg_row(found)}};
  std::uint64_t largest = 0;
  bool any = false;
  for (const auto& row : tools.components) {
    if (row.action != "download" && row.action != "install") continue;
    any = true;
    tools.download_bytes += row.download_bytes;
    tools.disk_bytes += row.disk_bytes;
    largest = std::max(largest, row.download_bytes);
  }
  // The room asked for is the disk use, the reserve and the largest single download once. With
  // only HyperFrames and the shell missing, that is 120,000,000 + 194,000,000 + 97,500,000 =
  // 411,500,000 bytes plus the reserve. With nothing to fetch it is zero, without even the
  // reserve.
  tools.room_needed_bytes = any ? tools.disk_bytes + reserve_bytes + largest : 0;
  // FFmpeg counts here as well, so the tools aren't ready without it even when nothing is left for
  // the desk to download.
  tools.ready = std::ranges::all_of(tools.components, &Component::found);
  tools.dir = text_of(tools_dir(data_dir));
  tools.disk_free_bytes = free_bytes(tools_dir(data_dir));
  tools.dir_used = holds_more_than_folders(tools_dir(data_dir));
  tools.hyperframes_version = hyperframes_release;
  tools.node_version = node_release;
  return tools;
}

// "state" goes first, and if it can't be removed the rest of the folder is left alone and the
// failure is returned. The second call then takes everything that remains.
std::optional<std::string> remove(const fs::path& data_dir) {
  if (auto failure = remove_path(tools_dir(data_dir) / "state")) return failure;
  return remove_path(tools_dir(data_dir));
}

}  // namespace reva::video::tools
