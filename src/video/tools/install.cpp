/*
 * Takes an install of the video tools from empty folders to a last recorded step, running the
 * parts one after another on one `Install`. A look at what is already there comes first, and its
 * result feeds the space check and each later part. A part that fails or meets a stop hands back a
 * halt, which ends the run at once. FFmpeg is only looked for, so its absence is recorded as a
 * failed step and not as a halt.
 */
#include "video/tools/install.hpp"

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/scope_exit.hpp"
#include "video/tools/layout.hpp"
#include "video/tools/summary.hpp"

namespace reva::video::tools {
namespace {

// Rounds up, while the free space is cut down to whole megabytes, so a small shortfall still
// shows: 300'000'001 needed against 300'000'000 free reads as 301 and 300.
std::uint64_t whole_mb_up(std::uint64_t bytes) { return (bytes + 999'999) / 1'000'000; }

bool prepared(Install& install) {
  const auto& profile = install.profile;
  // The tools folder comes first because the other two lie in it.
  for (const auto& folder :
       {tools_dir(profile), tools_home(profile), tools_dir(profile) / "state"}) {
    try {
      files::make_private_folder(folder);
    } catch (const OsError& failure) {
      install.end(
          "Preparing the desk's folder", false,
          fmt::format("Could not create {}: {}", folder.string(), failure.code().message()));
      return false;
    }
  }
  return true;
}

/// Takes from everyone but the learner the rights to what the tools unpacked and wrote in the
/// folder, which come as the archives and the learner's umask have them. Programs keep their
/// execute bit, for the owner alone.
void keep_private(const fs::path& folder) {
  // An error in `failure` ends the walk; one in `ignored` costs only the entry it struck.
  std::error_code failure;
  std::error_code ignored;
  for (fs::recursive_directory_iterator
           entry{folder, fs::directory_options::skip_permission_denied, failure},
       end;
       !failure && entry != end; entry.increment(failure)) {
    // Changing permissions follows a link, so a link's target, perhaps outside the folder, would
    // be changed.
    if (entry->is_symlink(ignored)) continue;
    fs::permissions(entry->path(), fs::perms::group_all | fs::perms::others_all,
                    fs::perm_options::remove, ignored);
  }
}

bool room_for(Install& install, const VideoTools& summary) {
  // Unknown free space lets the install go on, and so does exactly enough.
  if (!summary.disk_free_bytes || summary.room_needed_bytes <= *summary.disk_free_bytes)
    return true;
  install.end("Checking free space", false,
              fmt::format("The install needs about {} MB free on this disk, and it has {} MB: the "
                          "tools take about {} MB, the largest download needs room beside what "
                          "comes out of it, and 1 GB stays free for the desk's own data. Free "
                          "some space, then install again.",
                          whole_mb_up(summary.room_needed_bytes),
                          *summary.disk_free_bytes / 1'000'000, whole_mb_up(summary.disk_bytes)));
  return false;
}

}  // namespace

std::optional<InstallHalt> Install::all(const Machine& machine, const std::optional<Pin>& pin,
                                        const NodeSource& source) {
  auto& install = *this;
  if (!prepared(install)) return InstallHalt::failed();
  // Runs on each way out below, halts included, so a partial install is narrowed too.
  const ScopeExit narrowed{[&] { keep_private(tools_dir(install.profile)); }};
  std::error_code ignored;
  // Leftover downloads go before the space is summed up, so that what they held counts as free.
  fs::remove_all(downloads_dir(install.profile), ignored);

  const auto found = discover(install.profile, machine, pin);
  // `discover` is given no stop, so one that came meanwhile is noticed here.
  if (auto halt = install.stopped()) return halt;
  if (!room_for(install, summarize(install.profile, found))) return InstallHalt::failed();

  auto node = install.node(found, source);
  if (auto* halt = std::get_if<InstallHalt>(&node)) return *halt;
  if (auto halt = install.stopped()) return halt;
  const auto& runtime = std::get<NodeFound>(node);
  if (auto halt = install.hyperframes(found, runtime, pin, source.settings, source.registry))
    return halt;
  if (auto halt = install.stopped()) return halt;
  if (auto halt = install.chrome(found, runtime, source.settings)) return halt;

  if (!found.ffmpeg) {
    install.end("FFmpeg", false,
                fmt::format("FFmpeg isn't on this machine, and the desk doesn't download it: "
                            "common builds are GPL. Install it with\n\n  {}\n\nthen refresh. "
                            "Checks and snapshots work without it; rendering needs it.",
                            ffmpeg_guide));
    // No halt, though the tools can't render yet: callers learn of it from the recorded steps.
    return std::nullopt;
  }
  if (!found.ffmpeg->makes_videos()) {
    install.end("FFmpeg", false,
                fmt::format("FFmpeg {} at {} has no ffprobe beside it or on the search path, and a "
                            "video is measured with it before it is kept. Install it with\n\n  "
                            "{}\n\nthen refresh.",
                            found.ffmpeg->version, found.ffmpeg->path.string(), ffmpeg_guide));
    return std::nullopt;
  }
  install.end("FFmpeg", true,
              fmt::format("FFmpeg {} at {}", found.ffmpeg->version, found.ffmpeg->path.string()));
  install.end("Video tools ready", true, tools_dir(install.profile).string());
  return std::nullopt;
}

}  // namespace reva::video::tools
