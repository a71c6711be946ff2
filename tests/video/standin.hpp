#pragma once

#include <string>

#include <fmt/core.h>

#include "base/files.hpp"
#include "support/sandbox.hpp"
#include "video/tools/discovery.hpp"
#include "video/tools/layout.hpp"

/// A stand-in for HyperFrames on Node: "snapshot" writes one small image per moment and prints
/// its path, "render" writes its video, "check" prints the report in `check.json` of its control
/// folder (a clean one when there is none). A file "snapshot-fails", "render-fails" or
/// "check-fails" there makes that command fail, "snapshot-empty" makes the snapshot capture
/// nothing, "snapshot-fetches-font" makes it go to fetch a font, and "check-waits" makes the
/// check wait.
namespace reva::video::test {

struct StandIn {
  StandIn() {
    files::make_folders(control);
    files::make_folders(home);
    const auto body = fmt::format(R"(ctl='{0}'
command=$2
shift 2
case "$command" in
  snapshot)
    [ -f "$ctl/snapshot-fails" ] && {{ echo "Chrome couldn't start" >&2; exit 2; }}
    [ -f "$ctl/snapshot-empty" ] && exit 0
    [ -f "$ctl/snapshot-fetches-font" ] && echo "GET https://fonts.gstatic.com/s/inter.woff2" >&2
    out=; at=
    while [ $# -gt 0 ]; do
      case "$1" in --output) out=$2; shift ;; --at) at=$2; shift ;; esac
      shift
    done
    mkdir -p "$out"
    echo "still at $at" > "$out/at-$at.png"
    echo "$out/at-$at.png"
    ;;
  render)
    [ -f "$ctl/render-fails" ] && {{
      for at in 4 8 12 16 20 24 28 32 36 40 44 48; do
        printf '  \342\226\210\342\226\221\342\226\221  %s%%  Capturing frames\n' "$at"
      done
      echo "the encoder gave up" >&2
      printf '  \342\226\210\342\226\210\342\226\221  50%%  Encoding\n'
      exit 4
    }}
    out=
    while [ $# -gt 0 ]; do
      case "$1" in --output) out=$2; shift ;; esac
      shift
    done
    echo "a video" > "$out"
    ;;
  check)
    echo "$*" >> "$ctl/check-args"
    [ -f "$ctl/check-waits" ] && sleep 30
    [ -f "$ctl/check-fails" ] && {{ echo "the page threw" >&2; exit 3; }}
    if [ -f "$ctl/check.json" ]; then cat "$ctl/check.json"
    else echo '{{"ok":true,"lint":{{"errorCount":0,"warningCount":0,"findings":[]}}}}'; fi
    ;;
esac
)",
                                  control.string());
    toolchain = tools::Toolchain{.node = reva::test::install_script("node", body),
                                 .entry = reva::test::sandbox() / "hyperframes.mjs",
                                 .chrome = reva::test::sandbox() / "chrome",
                                 .home = home};
  }

  /// Adds FFmpeg, which logs its arguments and writes its last one, and ffprobe, which gives the
  /// seconds in `duration` of the control folder.
  void with_ffmpeg() {
    toolchain.ffmpeg = reva::test::install_script(
        "ffmpeg", fmt::format("echo \"$*\" >> '{0}/ffmpeg-args'\nfor last; do :; done\n"
                              "echo picture > \"$last\"\n",
                              control.string()));
    toolchain.ffprobe = reva::test::install_script(
        "ffprobe", fmt::format("cat '{0}/duration'\n", control.string()));
  }

  /// Makes the next checks report these errors, each "message@time".
  void errors(const std::vector<std::pair<std::string, double>>& found) const {
    std::string findings;
    for (const auto& [message, time] : found) {
      if (!findings.empty()) findings += ",";
      findings += fmt::format(R"({{"code":"overlap","severity":"error","message":"{}","time":{}}})",
                              message, time);
    }
    files::write_whole(control / "check.json",
                       fmt::format(R"({{"ok":{},"lint":{{"errorCount":{},"warningCount":0,
"findings":[{}]}}}})",
                                   found.empty() ? "true" : "false", found.size(), findings));
  }
  void set(std::string_view flag) const { files::write_whole(control / flag, ""); }
  void clear(std::string_view flag) const {
    std::error_code ignored;
    fs::remove(control / flag, ignored);
  }

  fs::path control = reva::test::sandbox() / "hyperframes-control";
  fs::path home = reva::test::sandbox() / "hyperframes-home";
  tools::Toolchain toolchain;
};

/// Puts the video tools where the desk's own discovery finds them, for a desk whose takes don't
/// get as far as running them: a Node of the desk's release that answers its version, HyperFrames
/// marked as installed from the desk's pinned list, a headless shell marked as the desk's own, and
/// FFmpeg and ffprobe on the path. None of them makes anything.
inline void place_found_tools(const fs::path& data_dir) {
  const auto write = [](const fs::path& file, std::string_view text,
                        mode_t mode = files::ordinary) {
    files::make_folders(file.parent_path());
    files::write_whole(file, text, mode);
  };
  write(tools::desk_node(data_dir), fmt::format("#!/bin/sh\necho v{}\n", tools::node_release),
        files::executable);
  write(tools::node_dir(data_dir) / "lib/node_modules/npm/bin/npm-cli.js", "");
  write(tools::hyperframes_package(data_dir) / "package.json",
        fmt::format(R"({{"name":"hyperframes","version":"{}"}})", tools::hyperframes_release));
  write(tools::hyperframes_entry(data_dir), "");
  const auto shell = reva::test::install_script("chrome-headless-shell", "exit 1");
  files::make_folders(tools::marker(data_dir, "chrome").parent_path());
  if (tools::write_marker(tools::marker(data_dir, "hyperframes"),
                          tools::HyperframesMarker{std::string{tools::hyperframes_release},
                                                   tools::Pin::built_in().lock_sha()}) ||
      tools::write_marker(tools::marker(data_dir, "chrome"),
                          tools::ChromeMarker{tools::chrome_build(), shell.string()})) {
    throw std::runtime_error("the stand-in tools' markers weren't written");
  }
  reva::test::install_script("ffmpeg", "exit 1");
  reva::test::install_script("ffprobe", "exit 1");
}

}  // namespace reva::video::test
