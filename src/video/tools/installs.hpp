#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "agents/job/stop_signal.hpp"
#include "base/events.hpp"
#include "research/pyenv/installer.hpp"
#include "video/run/tool.hpp"
#include "video/tools/discovery.hpp"
#include "video/tools/npm_settings.hpp"

/// The machinery an install of the video tools runs on: one install at a time desk-wide, with
/// the learner's cancel and the desk's quit, its recorded steps, and its progress events.
namespace reva::video::tools {

using agents::StopKind;
using agents::job::StopReceiver;

struct InstallBegin {
  std::string step;
  static constexpr json::Rules json_rules{.tag_key = "kind", .tag = "begin"};
};
BOOST_DESCRIBE_STRUCT(InstallBegin, (), (step))
struct InstallLine {
  std::string line;
  static constexpr json::Rules json_rules{.tag_key = "kind", .tag = "line"};
};
BOOST_DESCRIBE_STRUCT(InstallLine, (), (line))
struct InstallDownload {
  std::string step;
  std::uint64_t done = 0;
  std::optional<std::uint64_t> total;
  static constexpr json::Rules json_rules{.tag_key = "kind", .tag = "download"};
};
BOOST_DESCRIBE_STRUCT(InstallDownload, (), (step, done, total))
struct InstallEnd {
  pyenv::Step step;
  static constexpr json::Rules json_rules{.tag_key = "kind", .tag = "end"};
};
BOOST_DESCRIBE_STRUCT(InstallEnd, (), (step))
using InstallEvent = std::variant<InstallBegin, InstallLine, InstallDownload, InstallEnd>;

inline constexpr Event<InstallEvent> video_tools_progress{"video-tools:progress"};
inline constexpr Event<std::vector<pyenv::Step>> video_tools_steps{"video-tools:steps"};

class Installs;

/// Keeps its install current until it is dropped. A guard of an install that has ended changes
/// nothing.
class InstallGuard {
 public:
  InstallGuard(Installs& installs, std::uint64_t seq) : installs_(&installs), seq_(seq) {}
  InstallGuard(InstallGuard&& other) noexcept
      : installs_(std::exchange(other.installs_, nullptr)), seq_(other.seq_) {}
  InstallGuard(const InstallGuard&) = delete;
  InstallGuard& operator=(const InstallGuard&) = delete;
  InstallGuard& operator=(InstallGuard&&) = delete;
  ~InstallGuard();

 private:
  Installs* installs_;
  std::uint64_t seq_;
};

/// The one install of the video tools that runs, desk-wide.
class Installs {
 public:
  Installs() = default;
  Installs(const Installs&) = delete;
  Installs& operator=(const Installs&) = delete;

  /// A new install's guard and stop signal, or the refusal while one runs.
  std::variant<std::pair<InstallGuard, StopReceiver>, std::string> begin();
  /// Asks the running install to stop for the learner; whether one was running.
  bool cancel();
  /// Stops the running install for the quit. The tool it runs is ended by the desk's one rule, as
  /// any stop ends it: asked first, and given its grace.
  void stop_for_quit();
  bool installing() const;

 private:
  friend InstallGuard;

  struct Current {
    agents::job::StopSender stop;
    std::uint64_t seq;
  };

  mutable std::mutex mutex_;
  std::optional<Current> current_;
  std::uint64_t count_ = 0;
};

/// Why an install ended before its last step.
struct InstallHalt {
  /// A stop came: `Learner` or `Quit`.
  std::optional<StopKind> stopped;
  static InstallHalt failed() { return {}; }
};

template <class T>
using OrHalt = std::variant<T, InstallHalt>;

/// A package of the npm registry, as the desk's pinned list records it.
struct PinnedPackage {
  std::string name;
  std::string version;
  /// "sha512-" and the Base64 of the SHA-512 of its tarball.
  std::string integrity;
};

/// What the desk's own Node is made of: this platform's Node package, and npm to lie beside it.
struct NodePackages {
  PinnedPackage node;
  PinnedPackage npm;
};

/// Where the desk's own Node comes from, the learner's way of reaching it, and what it must match.
struct NodeSource {
  /// The learner's registry, else npm's default, with the pins built into the desk.
  static NodeSource built_in();

  /// Ends in a slash; empty when nothing names one.
  std::string registry;
  NpmSettings settings;
  /// None where the registry serves no Node of the desk's release for this platform.
  std::optional<NodePackages> packages;
};

/// One running install, owned by its command.
class Install {
 public:
  using EventSink = std::function<void(const InstallEvent&)>;

  Install(fs::path profile, StopReceiver stop, EventSink sink)
      : profile(std::move(profile)), stop(std::move(stop)), sink_(std::move(sink)) {}

  void begin(std::string_view step) const;
  void end(std::string_view step, bool ok, std::string output);
  /// The stop, when one has come; it never waits.
  std::optional<InstallHalt> stopped() const;
  OrHalt<run::ToolRun> tool(const run::ToolSpec& spec, std::string_view step);
  /// Runs the desk's HyperFrames with the Node.
  OrHalt<run::ToolRun> hyperframes_says(const NodeFound& node, std::vector<std::string> arguments,
                                        std::string_view step);
  /// The whole install, in order: the desk's folders, the room it needs, Node, HyperFrames, the
  /// headless shell and FFmpeg. A failed step is recorded; a stop is answered. Nothing half done
  /// counts as installed: a tool's marker is removed before it is touched and written once the
  /// tool was checked.
  std::optional<InstallHalt> all(const Machine& machine, const std::optional<Pin>& pin,
                                 const NodeSource& source);
  /// The Node to run HyperFrames with: one that is there, or the desk's own, downloaded.
  OrHalt<NodeFound> node(const Found& found, const NodeSource& source);
  /// npm reaches the registry as the learner's npm settings say; through a proxy, the registry is
  /// asked once first (`proxy_refusal`).
  std::optional<InstallHalt> hyperframes(const Found& found, const NodeFound& node,
                                         const std::optional<Pin>& pin,
                                         const NpmSettings& settings = {},
                                         std::string_view registry = {});
  /// The download goes through the learner's proxy, as npm's does.
  std::optional<InstallHalt> chrome(const Found& found, const NodeFound& node,
                                    const NpmSettings& settings = {});

  void say(std::string_view line) const;
  void progress(InstallDownload download) const { sink_(download); }

  const std::vector<pyenv::Step>& steps() const { return steps_; }

  const fs::path profile;
  const StopReceiver stop;
  /// How long a download may go without a byte; shorter only in tests.
  std::chrono::milliseconds download_silence{std::chrono::seconds{60}};

 private:
  std::vector<pyenv::Step> steps_;
  EventSink sink_;
};

/// A tool's line without its dashes, final full stops and trailing space.
std::string plain_line(std::string_view text);
/// The (done, total) of a line that ends its progress as "(1.5 MB / 98 MB)".
std::optional<std::pair<std::uint64_t, std::uint64_t>> download_bytes(std::string_view text);
/// "12.5 MB" in bytes, counting in powers of 1024.
std::optional<std::uint64_t> size(std::string_view text);

}  // namespace reva::video::tools
