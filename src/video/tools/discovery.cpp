/*
 * Looks over the disk and the program search folders for the tools that make videos, and reports
 * what it found. discover() fills one Found record from separate probes, and toolchain_from()
 * turns that record into runnable paths or a sentence naming the first gap. The desk's own
 * installs are known by marker files, which are checked against what is really on disk. Markers
 * are written under a temporary name first, and sweep_unfinished() clears such leftovers.
 */
#include "video/tools/discovery.hpp"

#include <set>

#include <fmt/format.h>

#include "base/crypto.hpp"
#include "base/embedded.hpp"
#include "base/text.hpp"
#include "system/processes/programs.hpp"
#include "video/tools/layout.hpp"

namespace reva::video::tools {
namespace {

/// The extension of a marker until it is renamed into place.
constexpr std::string_view unfinished_marker = "json.partial";

// The minor version counts only when the majors are equal, and the patch number is never looked
// at. With an oldest of 20.5, 20.4 is too old and 21.0 isn't.
bool too_old(unsigned major, unsigned minor) {
  return major < oldest_node_major || (major == oldest_node_major && minor < oldest_node_minor);
}

// Tries the desk's own folder first, then the search folders in order, and stops at the first Node
// that answers, is new enough and comes with npm. A candidate that fails one of these tests
// doesn't end the search.
void find_node(const fs::path& data_dir, const Machine& machine, Found& found) {
  std::vector<fs::path> folders{desk_node(data_dir).parent_path()};
  folders.insert(folders.end(), machine.search_dirs.begin(), machine.search_dirs.end());
  std::set<fs::path> tried;
  for (const auto& folder : folders) {
    const auto candidate = folder / "node";
    // The search list can name a folder twice or include the desk's own; the set keeps a program
    // from being started again.
    if (!tried.insert(candidate).second || !process::executable(candidate)) continue;
    const auto answer = ask(candidate, "--version");
    if (!answer) continue;
    const auto version = node_version(*answer);
    if (!version) continue;
    const auto [major, minor, patch] = *version;
    const auto text = fmt::format("{}.{}.{}", major, minor, patch);
    if (too_old(major, minor)) {
      // Stays set even if a later folder yields a fitting Node, so it doesn't by itself mean that
      // none was found.
      if (!found.too_old) found.too_old = text;
      continue;
    }
    const auto npm = npm_cli(candidate);
    if (!npm) continue;
    found.node = NodeFound{.node = candidate,
                           .version = text,
                           .npm = *npm,
                           .source = candidate == desk_node(data_dir) ? "desk" : "found"};
    return;
  }
}

// The first executable ffmpeg settles the choice, even when its version can't be read or no
// ffprobe is found. An ffprobe from the same folder is preferred; otherwise the first one in the
// search folders is taken.
std::optional<FfmpegFound> find_ffmpeg(const Machine& machine) {
  for (const auto& folder : machine.search_dirs) {
    const auto ffmpeg = folder / "ffmpeg";
    if (!process::executable(ffmpeg)) continue;
    FfmpegFound found{.path = ffmpeg, .version = "unknown", .ffprobe = std::nullopt};
    if (const auto answer = ask(ffmpeg, "-version")) {
      if (auto version = ffmpeg_version(*answer)) found.version = std::move(*version);
    }
    if (process::executable(folder / "ffprobe")) {
      found.ffprobe = folder / "ffprobe";
    } else {
      for (const auto& other : machine.search_dirs) {
        if (process::executable(other / "ffprobe")) {
          found.ffprobe = other / "ffprobe";
          break;
        }
      }
    }
    return found;
  }
  return std::nullopt;
}

/// The file's bytes; nothing when it is absent or cannot be read.
std::optional<std::string> bytes_of(const fs::path& file) {
  try {
    return files::try_read(file);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

template <class Record>
std::optional<Record> read_marker(const fs::path& file) {
  const auto bytes = bytes_of(file);
  return bytes ? json::try_read<Record>(*bytes) : std::nullopt;
}

// Reads the version from the installed package itself, so that the marker can be checked against
// it. A package.json that is absent, malformed or has no text version gives nothing.
std::optional<std::string> installed_version(const fs::path& data_dir) {
  const auto bytes = bytes_of(hyperframes_package(data_dir) / "package.json");
  if (!bytes) return std::nullopt;
  try {
    const auto value = Json::parse(*bytes);
    if (value.is_object() && value.contains("version") && value["version"].is_string()) {
      return value["version"].get<std::string>();
    }
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

template <class Record>
std::optional<std::string> write_any(const fs::path& file, const Record& record) {
  // The partial file lies beside the marker and takes its name only once fully written, so a write
  // cut short leaves the earlier marker in place. The extension is replaced, not added: "x.json"
  // becomes "x.json.partial", the ending that sweep_unfinished() looks for.
  auto partial = file;
  partial.replace_extension(unfinished_marker);
  try {
    files::write_whole(partial, json::pretty(record), files::owner_only);
    files::rename(partial, file);
    return std::nullopt;
  } catch (const std::exception& failure) {
    return fmt::format("Could not write {}: {}", file.string(), failure.what());
  }
}

}  // namespace

Machine Machine::current() {
  return {.search_dirs = process::search_dirs_by(process::NodeOrder::ByName),
          .home = process::home_folder()};
}

Found discover(const fs::path& data_dir, const Machine& machine, const std::optional<Pin>& pin) {
  Found found;
  find_node(data_dir, machine, found);
  found.hyperframes = hyperframes_state(data_dir, pin);
  found.chrome = find_chrome(data_dir, machine.home);
  found.ffmpeg = find_ffmpeg(machine);
  return found;
}

// Takes the first word, drops a leading "v" and cuts it at dots, "-" and "+". "v22.11.0-rc.1"
// starts with the pieces 22, 11 and 0, and later pieces are ignored. Fewer than three pieces, or
// one of the first three not a number, gives nothing.
std::optional<std::tuple<unsigned, unsigned, unsigned>> node_version(std::string_view answer) {
  const auto words = text::words(answer);
  if (words.empty()) return std::nullopt;
  auto word = words.front();
  if (word.starts_with('v')) word.remove_prefix(1);
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t at = 0; at <= word.size(); ++at) {
    // Running one step past the last character closes the final piece, which has no separator
    // after it.
    if (at == word.size() || word[at] == '.' || word[at] == '-' || word[at] == '+') {
      pieces.push_back(word.substr(start, at - start));
      start = at + 1;
    }
  }
  if (pieces.size() < 3) return std::nullopt;
  const auto major = text::parse<std::uint32_t>(pieces[0]);
  const auto minor = text::parse<std::uint32_t>(pieces[1]);
  const auto patch = text::parse<std::uint32_t>(pieces[2]);
  if (!major || !minor || !patch) return std::nullopt;
  return std::tuple{*major, *minor, *patch};
}

std::optional<std::string> ffmpeg_version(std::string_view answer) {
  auto line = answer.substr(0, answer.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  const auto at = line.find("version");
  if (line.empty() || at == std::string_view::npos) return std::nullopt;
  const auto words = text::words(line.substr(at + std::string_view{"version"}.size()));
  if (words.empty()) return std::nullopt;
  return std::string{words.front()};
}

HyperframesState hyperframes_state(const fs::path& data_dir, const std::optional<Pin>& pin) {
  const auto marker_read = read_marker<HyperframesMarker>(marker(data_dir, "hyperframes"));
  if (!marker_read) return hyperframes::Missing{};
  // A package without a readable version compares unequal to the marker too, so a marker alone
  // never proves an install.
  if (installed_version(data_dir) != marker_read->version) return hyperframes::Missing{};
  std::error_code failure;
  if (!fs::is_regular_file(hyperframes_entry(data_dir), failure)) return hyperframes::Missing{};
  // Reached only with an install that matches its marker, so a difference from here on means
  // stale, not missing.
  if (marker_read->version != hyperframes_release) {
    return hyperframes::Stale{fmt::format("HyperFrames {} is installed, and this desk now uses {}.",
                                          marker_read->version, hyperframes_release)};
  }
  // Without a pin the dependency list isn't compared, and a matching release is enough. With one,
  // a marker that carries no digest is stale as well.
  const auto pinned = pin ? std::optional{pin->lock_sha()} : std::nullopt;
  if (!pinned) return hyperframes::Installed{};
  if (marker_read->lock_sha256.value_or("") != *pinned) {
    return hyperframes::Stale{fmt::format(
        "HyperFrames {} is installed from an older list of its dependencies, so it is installed "
        "again.",
        hyperframes_release)};
  }
  return hyperframes::Installed{};
}

// The desk's own shell comes first, but only if its marker names the wanted build and the program
// is still executable. Otherwise the caches under the home folder are searched for that same
// build, HyperFrames' before puppeteer's.
std::optional<ChromeFound> find_chrome(const fs::path& data_dir,
                                       const std::optional<fs::path>& home) {
  const auto build = chrome_build();
  if (const auto mine = read_marker<ChromeMarker>(marker(data_dir, "chrome"));
      mine && mine->build == build && process::executable(mine->path)) {
    return ChromeFound{
        .path = mine->path, .version = build, .source = "desk", .place = "under the profile"};
  }
  if (!home || home->empty()) return std::nullopt;
  const std::pair<const char*, const char*> caches[] = {
      {".cache/hyperframes/chrome/chrome-headless-shell", "this machine's HyperFrames cache"},
      {".cache/puppeteer/chrome-headless-shell", "this machine's puppeteer cache"}};
  for (const auto& [cache, place] : caches) {
    if (const auto shell = chrome_in(*home / cache, build)) {
      return ChromeFound{.path = *shell, .version = build, .source = "found", .place = place};
    }
  }
  return std::nullopt;
}

std::optional<std::string> write_marker(const fs::path& file, const ChromeMarker& record) {
  return write_any(file, record);
}
std::optional<std::string> write_marker(const fs::path& file, const HyperframesMarker& record) {
  return write_any(file, record);
}

std::size_t sweep_unfinished(const fs::path& data_dir) {
  const auto ending = fmt::format(".{}", unfinished_marker);
  std::size_t swept = files::remove_named(
      tools_dir(data_dir) / "state", [&](std::string_view name) { return name.ends_with(ending); });
  // The downloads folder adds one to the count, however many files it holds.
  if (files::exists(downloads_dir(data_dir))) {
    files::remove(downloads_dir(data_dir));
    ++swept;
  }
  return swept;
}

Pin Pin::built_in() {
  return {.manifest = std::string{embedded::file("resources/video-tools/package.json")},
          .lock = std::string{embedded::file("resources/video-tools/package-lock.json")}};
}

// Covers the lock file only, so a change to the manifest alone doesn't make an install stale.
std::string Pin::lock_sha() const { return crypto::sha256_hex(lock); }

// Only the first gap is named, in the order Node, HyperFrames, Chrome, and a stale HyperFrames
// counts as not installed. FFmpeg and ffprobe never hold the toolchain back; they are passed on as
// absent.
std::variant<Toolchain, std::string> toolchain_from(const fs::path& data_dir, const Found& found) {
  std::optional<std::string> reason;
  if (!found.node) {
    reason = fmt::format("no Node {} or newer", oldest_node);
  } else if (!std::holds_alternative<hyperframes::Installed>(found.hyperframes)) {
    reason = fmt::format("HyperFrames {} isn't installed", hyperframes_release);
  } else if (!found.chrome) {
    reason = "Chrome's headless shell isn't installed";
  }
  if (reason) {
    return fmt::format(
        "The video tools aren't ready: {}. Install them in Settings, on the Voices tab.", *reason);
  }
  // With no reason set, the checks above have shown that node and chrome hold values, so both can
  // be dereferenced.
  return Toolchain{.node = found.node->node,
                   .entry = hyperframes_entry(data_dir),
                   .chrome = found.chrome->path,
                   .home = tools_home(data_dir),
                   .ffmpeg = found.ffmpeg ? std::optional{found.ffmpeg->path} : std::nullopt,
                   .ffprobe = found.ffmpeg ? found.ffmpeg->ffprobe : std::nullopt};
}

}  // namespace reva::video::tools
