#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "agents/job/spec.hpp"
#include "base/files.hpp"
#include "platform/host.hpp"
#include "system/proxy.hpp"
#include "video/tools/npm_settings.hpp"

/// The video tools that the desk installs under its data folder: the versions it pins, where each
/// tool lies in the `video-tools` folder, and the environments the tools run with.
namespace reva::video::tools {

using agents::job::Environment;

/// The Node that the desk installs.
inline constexpr std::string_view node_release = "24.21.0";
/// What that Node and its npm weigh as they are downloaded, and that weight in whole megabytes,
/// rounded up, as every text that names it says it.
inline constexpr std::uint64_t node_download_bytes = 55'502'843;
inline constexpr std::uint64_t node_download_mb = (node_download_bytes + 999'999) / 1'000'000;
/// The oldest Node that runs HyperFrames: a major below 22, or 22 with a minor below 12, is older.
inline constexpr std::string_view oldest_node = "22.12";
inline constexpr unsigned oldest_node_major = 22;
inline constexpr unsigned oldest_node_minor = 12;
/// The one HyperFrames that the desk installs and accepts. The pinned package list holds it too.
inline constexpr std::string_view hyperframes_release = "0.8.78";

/// How the learner installs FFmpeg on this system.
inline constexpr std::string_view ffmpeg_guide =
    platform::is_macos ? "brew install ffmpeg" : "sudo apt install ffmpeg";

/// The build of Chrome's headless shell that the desk installs and accepts.
std::string chrome_build();
/// The build for a Darwin kernel release: older kernels get an older build. Nothing reads as the
/// newer build.
std::string chrome_build_for(std::optional<std::string_view> darwin_release);

fs::path tools_dir(const fs::path& data_dir);
fs::path node_dir(const fs::path& data_dir);
fs::path desk_node(const fs::path& data_dir);
fs::path npm_cache(const fs::path& data_dir);
fs::path hyperframes_package(const fs::path& data_dir);
fs::path hyperframes_entry(const fs::path& data_dir);
/// The home folder of every HyperFrames and npm run.
fs::path tools_home(const fs::path& data_dir);
fs::path downloads_dir(const fs::path& data_dir);
/// The marker file of "chrome" or "hyperframes".
fs::path marker(const fs::path& data_dir, std::string_view tool);
/// The desk's own cache of headless shells, as HyperFrames fills it.
fs::path desk_chrome_cache(const fs::path& data_dir);

/// The headless shell of a build inside a cache folder, in the first place this system's builds
/// are kept: on macOS the x64 folders, then the arm64 ones.
std::optional<fs::path> chrome_in(const fs::path& cache, std::string_view build);
/// Where a build's headless shell may lie inside a cache folder, in the order they are tried.
std::vector<fs::path> chrome_places(const fs::path& cache, std::string_view build,
                                    bool macos = platform::is_macos);

/// npm's command-line script beside a Node.
std::optional<fs::path> npm_cli(const fs::path& node);
/// What a program printed for one argument, when it ended well within 15 s.
std::optional<std::string> ask(const fs::path& program, std::string_view argument);

/// The environment of a HyperFrames run, after the minimal one of every tool run.
Environment hyperframes_env(const std::string& home, const std::optional<std::string>& browser = {},
                            const std::optional<std::string>& ffmpeg = {},
                            const std::optional<std::string>& ffprobe = {});
/// The environment of npm, with the learner's npm settings, and the proxy of the registry at
/// `registry` as the desk reads it (`http::proxy_for`) in place of npm's own reading.
Environment npm_env(const fs::path& data_dir, const Environment& desk, const NpmSettings& settings,
                    std::string_view registry);
/// A proxy to nowhere for every address, this machine's loopback included, for Node and for
/// Chrome, so that the tools that make a video reach only the local server that shows them the
/// take's folder: HyperFrames adds that one as it opens it (`hyperframes_run`).
Environment offline_env(std::string_view nowhere = "http://127.0.0.1:9");
/// The desk's variables that reach a download: its proxies and extra certificates.
Environment proxy_env(const Environment& desk);
/// Where HyperFrames downloads the headless shell from.
inline constexpr std::string_view chrome_download_origin = "https://storage.googleapis.com/";
/// The proxy of a download from `url` by the desk or its tools, with the learner's npm settings:
/// the desk's one reading of the proxies (`http::proxy_chosen`), `all_proxy` and `ALL_PROXY`
/// included, or none.
std::optional<http::Proxy> download_proxy(const NpmSettings& settings, std::string_view url);
/// Those of a download by a Node program from `url`: the proxy that the desk chose for it
/// (`download_proxy`) as the only one Node reads, the learner's npm exceptions and certificate file
/// in the place of the desk's, and Node told to use them.
Environment download_env(const Environment& desk, const NpmSettings& settings,
                         std::string_view url = chrome_download_origin);

}  // namespace reva::video::tools
