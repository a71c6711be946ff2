// The desk's own Node: the release archive, proved against the release's checksum list whose
// digest the desk was built with, unpacked by the system's tar and moved into place whole.

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include "base/crypto.hpp"
#include "base/error.hpp"
#include "base/scope_exit.hpp"
#include "base/text.hpp"
#include "system/http.hpp"
#include "system/programs.hpp"
#include "system/tasks.hpp"
#include "video/tools/install.hpp"
#include "video/tools/layout.hpp"

namespace reva::video::tools {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

/// Turns the install's stop, or a server that has gone quiet, into a stop of one transfer.
class Watch {
 public:
  Watch(const StopReceiver& stop, std::optional<std::chrono::milliseconds> silence)
      : thread_([this, stop, silence](const std::stop_token& own) {
          while (!own.stop_requested()) {
            if (stop.current()) {
              source_.request_stop();
              return;
            }
            if (silence &&
                Clock::now() - Clock::time_point{Clock::duration{heard_.load()}} > *silence) {
              quiet_ = true;
              source_.request_stop();
              return;
            }
            // Without its sender the signal answers at once, so the wait is a sleep instead.
            if (stop.sender_alive()) {
              stop.wait_for(50ms);
            } else {
              std::this_thread::sleep_for(50ms);
            }
          }
        }) {}

  std::stop_token token() const { return source_.get_token(); }
  void heard() { heard_ = Clock::now().time_since_epoch().count(); }
  bool quiet() const { return quiet_; }

 private:
  std::stop_source source_;
  std::atomic<Clock::rep> heard_{Clock::now().time_since_epoch().count()};
  std::atomic<bool> quiet_ = false;
  std::jthread thread_;
};

std::string base_url(const NodeSource& source) {
  return fmt::format("{}/dist/v{}", source.origin, node_release);
}

std::string error_text(const std::error_code& code) { return code.message(); }

/// The checksum list, read whole; the failure's sentence, or a stop.
std::variant<std::string, InstallHalt, std::monostate> fetch_small(const std::string& url,
                                                                   const StopReceiver& stop,
                                                                   std::string& failure) {
  Watch watch{stop, std::nullopt};
  try {
    const auto response = http::send({.url = url,
                                      .timeout = 120s,
                                      .connect_timeout = 30s,
                                      .max_body_bytes = 16 << 20,
                                      .stop = watch.token()});
    if (!response.ok()) {
      failure = fmt::format("{} answered {}", url, response.status_text());
      return std::monostate{};
    }
    return response.body;
  } catch (const Stopped&) {
    return InstallHalt{stop.current()};
  } catch (const http::Error& error) {
    failure = fmt::format("{}: {}", url, error.cause());
    return std::monostate{};
  }
}

/// Streams the archive to the file, hashing as it comes; its digest, or a halt.
OrHalt<std::string> fetch(Install& install, const std::string& url, const fs::path& target,
                          std::string_view step, std::uint64_t fallback_total) {
  if (auto halt = install.stopped()) return *halt;
  install.say(fmt::format("fetching {}", url));
  const int file = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (file < 0) {
    install.end(
        step, false,
        fmt::format("{}: {}", target.string(), error_text({errno, std::generic_category()})));
    return InstallHalt::failed();
  }
  const ScopeExit close_file{[&] { ::close(file); }};
  Watch watch{install.stop, install.download_silence};
  crypto::Sha256 digest;
  std::uint64_t received = 0;
  std::uint64_t reported = 0;
  std::optional<std::string> write_failure;
  try {
    const auto response = http::send(
        {.url = url,
         .timeout = std::chrono::hours{48},
         .connect_timeout = 30s,
         .on_chunk =
             [&](const http::Response& head, std::string_view chunk) {
               watch.heard();
               for (std::string_view rest = chunk; !rest.empty();) {
                 const auto wrote = ::write(file, rest.data(), rest.size());
                 if (wrote < 0) {
                   write_failure = error_text({errno, std::generic_category()});
                   throw Stopped{};
                 }
                 rest.remove_prefix(static_cast<std::size_t>(wrote));
               }
               digest.add(chunk);
               received += chunk.size();
               const auto length = head.header("content-length");
               const auto total = length ? text::parse<std::uint64_t>(*length) : std::nullopt;
               const auto whole = total.value_or(fallback_total);
               if (received - reported > 999'999 || received == whole) {
                 install.progress({.step = std::string{step}, .done = received, .total = whole});
                 reported = received;
               }
             },
         .stop = watch.token()});
    if (!response.ok()) {
      install.end(step, false, fmt::format("{} answered {}", url, response.status_text()));
      return InstallHalt::failed();
    }
  } catch (const Stopped&) {
    if (write_failure) {
      install.end(step, false, fmt::format("{}: {}", target.string(), *write_failure));
      return InstallHalt::failed();
    }
    if (watch.quiet()) {
      const auto seconds =
          std::chrono::duration_cast<std::chrono::seconds>(install.download_silence).count();
      install.end(step, false, fmt::format("{} sent nothing for {} seconds.", url, seconds));
      return InstallHalt::failed();
    }
    return InstallHalt{install.stop.current()};
  } catch (const http::Error& error) {
    install.end(step, false, fmt::format("{}: {}", url, error.cause()));
    return InstallHalt::failed();
  }
  if (::fsync(file) != 0) {
    install.end(
        step, false,
        fmt::format("{}: {}", target.string(), error_text({errno, std::generic_category()})));
    return InstallHalt::failed();
  }
  return digest.hex();
}

std::optional<std::string> place_node(const fs::path& unpacked, const fs::path& target) {
  std::error_code failure;
  if (!fs::is_regular_file(unpacked / "bin" / "node", failure)) {
    return fmt::format("The archive didn't hold Node where expected ({}).",
                       (unpacked / "bin" / "node").string());
  }
  if (fs::exists(target, failure)) {
    fs::remove_all(target, failure);
    if (failure) return fmt::format("Could not replace {}: {}", target.string(), failure.message());
  }
  fs::rename(unpacked, target, failure);
  if (failure)
    return fmt::format("Could not move Node into {}: {}", target.string(), failure.message());
  return std::nullopt;
}

fs::path tar_program() { return process::resolve("tar").value_or("tar"); }

bool make_folder(Install& install, std::string_view step, const fs::path& folder) {
  std::error_code failure;
  fs::create_directories(folder, failure);
  if (!failure) return true;
  install.end(step, false, failure.message());
  return false;
}

}  // namespace

std::optional<NodeRelease> node_release_here() {
#if defined(__APPLE__) && defined(__x86_64__)
  return NodeRelease{"node-v24.21.0-darwin-x64.tar.gz", 54'203'979};
#elif defined(__linux__) && defined(__x86_64__)
  return NodeRelease{"node-v24.21.0-linux-x64.tar.gz", 58'088'022};
#elif defined(__linux__) && defined(__aarch64__)
  return NodeRelease{"node-v24.21.0-linux-arm64.tar.gz", 57'824'078};
#else
  return std::nullopt;
#endif
}

std::string expected_node_hash(std::string_view list, std::string_view archive,
                               std::string_view pinned) {
  const auto digest = crypto::sha256_hex(list);
  if (digest != pinned) {
    throw Refusal(fmt::format(
        "{}'s list of checksums for Node {} isn't the one this desk was built with ({}), so "
        "nothing from it is trusted.",
        node_site, node_release, digest));
  }
  for (auto line : text::split(list, "\n")) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto space = line.find_first_of(" \t");
    if (space == std::string_view::npos) continue;
    const auto hash = line.substr(0, space);
    if (text::trim(line.substr(space)) == archive && hash.size() == 64) {
      return text::ascii_lower(hash);
    }
  }
  throw Refusal(fmt::format("{}'s checksums list no {}.", node_site, archive));
}

OrHalt<NodeFound> Install::node(const Found& found, const NodeSource& source) {
  auto& install = *this;
  if (found.node) {
    const auto& usable = *found.node;
    install.end(fmt::format("Node {}", usable.version), true,
                fmt::format("{} {} at {}", usable.source == "desk" ? "The desk's own Node" : "Node",
                            usable.version, usable.node.string()));
    return usable;
  }
  const auto release = node_release_here();
  auto step = fmt::format("Downloading Node {} (55 MB)", node_release);
  if (!release) {
    install.end(step, false, "The desk has no Node of its own for this kind of computer.");
    return InstallHalt::failed();
  }
  install.begin(step);
  const auto downloads = downloads_dir(install.profile);
  if (!make_folder(install, step, downloads)) return InstallHalt::failed();

  std::string failure;
  auto list = fetch_small(base_url(source) + "/SHASUMS256.txt", install.stop, failure);
  if (auto* halt = std::get_if<InstallHalt>(&list)) return *halt;
  if (std::holds_alternative<std::monostate>(list)) {
    install.end(step, false, failure);
    return InstallHalt::failed();
  }
  std::string expected;
  try {
    expected =
        expected_node_hash(std::get<std::string>(list), release->archive, source.list_sha256);
  } catch (const Refusal& refusal) {
    install.end(step, false, refusal.what());
    return InstallHalt::failed();
  }

  const auto archive = downloads / release->archive;
  auto fetched =
      fetch(install, base_url(source) + "/" + release->archive, archive, step, release->bytes);
  if (auto* halt = std::get_if<InstallHalt>(&fetched)) return *halt;
  if (const auto& digest = std::get<std::string>(fetched); digest != expected) {
    std::error_code ignored;
    fs::remove(archive, ignored);
    install.end(step, false,
                fmt::format("The download of {} doesn't match the checksum {} publishes for it ({} "
                            "instead of {}), so it was deleted. Try again; if it happens again, a "
                            "network filter may be changing downloads.",
                            release->archive, node_site, digest, expected));
    return InstallHalt::failed();
  }
  install.end(step, true, fmt::format("{} checked against SHASUMS256.txt", release->archive));

  step = fmt::format("Unpacking Node {}", node_release);
  install.begin(step);
  const auto unpack = downloads / "unpacked";
  if (!make_folder(install, step, unpack)) return InstallHalt::failed();
  auto tar = run::ToolSpec::make("tar", tar_program(), unpack)
                 .args({"-xf", archive.string(), "-C", unpack.string()});
  tar.overall = agents::job::Seconds{600};
  tar.silence = agents::job::Seconds{300};
  auto unpacked = install.tool(tar, step);
  if (auto* halt = std::get_if<InstallHalt>(&unpacked)) return *halt;
  if (const auto& ran = std::get<run::ToolRun>(unpacked); !ran.succeeded()) {
    install.end(step, false, ran.failure("tar"));
    return InstallHalt::failed();
  }
  auto folder_name = release->archive;
  for (const std::string_view ending : {".tar.gz", ".zip"}) {
    if (auto stem = text::strip_suffix(folder_name, ending)) folder_name = std::string{*stem};
  }
  if (auto placed = place_node(unpack / folder_name, node_dir(install.profile))) {
    install.end(step, false, std::move(*placed));
    return InstallHalt::failed();
  }
  std::error_code ignored;
  fs::remove_all(downloads, ignored);

  const auto executable = desk_node(install.profile);
  const auto answer = ask(executable, "--version");
  const auto version = answer ? node_version(*answer) : std::nullopt;
  const auto npm = npm_cli(executable);
  if (version && npm &&
      fmt::format("{}.{}.{}", std::get<0>(*version), std::get<1>(*version),
                  std::get<2>(*version)) == node_release) {
    install.end(step, true, executable.string());
    return NodeFound{
        .node = executable, .version = std::string{node_release}, .npm = *npm, .source = "desk"};
  }
  install.end(step, false,
              fmt::format("Node {} was unpacked to {} but doesn't run there.", node_release,
                          node_dir(install.profile).string()));
  return InstallHalt::failed();
}

}  // namespace reva::video::tools
