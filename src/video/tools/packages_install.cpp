// HyperFrames from the pinned package list, and the headless shell that it fetches for itself.

#include <cmath>

#include <fmt/format.h>

#include "agents/job/spec.hpp"
#include "base/credentials.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/incoming.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "system/processes/programs.hpp"
#include "system/proxy.hpp"
#include "video/tools/install.hpp"
#include "video/tools/layout.hpp"

namespace reva::video::tools {
namespace {

/// In double quotes, with quotes, backslashes and control characters escaped.
std::string in_quotes(std::string_view text) { return json::write(std::string{text}); }

// Drops the error code, so a missing file or a removal that fails neither throws nor halts the
// install. Both installs call this on their own marker as they begin, before they touch the files
// that the marker speaks for.
void forget(const fs::path& file) {
  std::error_code ignored;
  fs::remove(file, ignored);
}

// Reads from the end and takes the first line that isn't blank, so notices printed ahead of the
// answer and empty lines after it don't count: "notice", "1.2.3", "" gives "1.2.3". Empty when
// nothing but blank lines came, which the callers treat as no answer.
std::string last_answer(const run::ToolRun& ran) {
  for (auto line = ran.lines.rbegin(); line != ran.lines.rend(); ++line) {
    if (!text::is_blank(*line)) return *line;
  }
  return {};
}

// Serves twice: chrome() gives it to the runner as the mark of a failed run, and download_cause()
// finds the failed line by it. It has to match the start of what HyperFrames prints, or both stop
// working.
constexpr std::string_view chrome_download_failed = "Failed to download chrome-headless-shell";

/// What went wrong as HyperFrames tells it: the cause that its download's providers give, or the
/// rest of its line.
std::optional<std::string> download_cause(const run::ToolRun& ran) {
  const auto failed = std::ranges::find_if(
      ran.lines, [](const std::string& line) { return line.starts_with(chrome_download_failed); });
  if (failed == ran.lines.end()) return std::nullopt;
  // Only the unbroken run of "- " lines right below the failed one counts as the providers' list,
  // and the first of them with a ": " gives the cause: "- mirror: timed out" gives "timed out".
  for (auto line = std::next(failed); line != ran.lines.end() && line->starts_with("- "); ++line) {
    if (const auto pair = text::split_once(*line, ": ")) return std::string{pair->second};
  }
  // With no usable list, the cause is what follows ": " in the failed line itself, or that whole
  // line when it has no ": ".
  const auto pair = text::split_once(*failed, ": ");
  return std::string{pair ? pair->second : std::string_view{*failed}};
}

/// The proxy through which HyperFrames downloads the shell, shown, and where it was set.
struct ChromeProxy {
  std::string shown;
  std::string origin;
};

// Gives none when no proxy was chosen, which the messages below take as a direct connection. The
// address is masked here, so the sentences built from the result never hold the raw one.
std::optional<ChromeProxy> chrome_proxy(const std::optional<http::Proxy>& chosen,
                                        const NpmSettings& settings) {
  if (!chosen) return std::nullopt;
  if (!chosen->variable.empty()) {
    return ChromeProxy{mask_address(chosen->address),
                       "the environment variable " + chosen->variable};
  }
  // An empty variable name means that the proxy came from npm's settings, where https-proxy goes
  // before proxy. The bare key stands in when the setting can't be shown.
  const auto* key = settings.https_proxy ? "https-proxy" : "proxy";
  return ChromeProxy{mask_address(chosen->address), npm_setting_shown(settings, key).value_or(key)};
}

// The seconds come from the limit that the run was given, so the sentence follows the limit when
// it changes. They are rounded to whole seconds: 89.6 is told as 90.
std::string chrome_stalled(const run::ToolSpec& ensure, const std::optional<ChromeProxy>& proxy) {
  const auto seconds = std::llround(ensure.silence.count());
  if (!proxy) {
    return fmt::format(
        "The headless Chrome download stalled: nothing came for {} s. Check that this computer is "
        "online, then install again.",
        seconds);
  }
  return fmt::format(
      "The headless Chrome download stalled: nothing came through the proxy {} for {} s. The "
      "proxy comes from {}; check that it passes downloads on, or correct that setting, then "
      "install again.",
      proxy->shown, seconds, proxy->origin);
}

/// The host that a proxy would not open a tunnel to, and its answer, as Node tells it: "Failed to
/// establish tunnel to storage.googleapis.com:443 via http://127.0.0.1:3128/: HTTP/1.1 403
/// Forbidden".
struct TunnelRefused {
  std::string_view host;
  std::string_view answer;
};

// The parts returned are views into `cause`, which must outlive them. Anything not of this form
// gives none, and the caller then tells the cause in its own words.
std::optional<TunnelRefused> tunnel_refused(std::string_view cause) {
  const auto rest = text::strip_prefix(cause, "Failed to establish tunnel to ");
  if (!rest) return std::nullopt;
  const auto via = rest->find(" via ");
  const auto status = rest->rfind(": HTTP/");
  if (via == std::string_view::npos || status == std::string_view::npos || status < via)
    return std::nullopt;
  const auto target = rest->substr(0, via);
  // Skipping two characters drops the ": " and leaves "HTTP/1.1 403 Forbidden", whose part after
  // the first space is "403 Forbidden". From the target "storage.googleapis.com:443" the last
  // colon cuts off the port.
  const auto answer = text::split_once(rest->substr(status + 2), " ");
  if (!answer) return std::nullopt;
  return TunnelRefused{target.substr(0, target.rfind(':')), answer->second};
}

// Goes from the least known to the most: without a failed line the run's general report is used, a
// 403 from a known proxy gets advice about the proxy's rules, and any other cause is quoted with
// general advice. `cause` stays alive through the function because `refused` points into it.
std::string chrome_failure(const run::ToolRun& ran, const std::optional<ChromeProxy>& proxy) {
  const auto cause = download_cause(ran);
  if (!cause) return ran.failure("hyperframes browser ensure");
  if (const auto refused = tunnel_refused(*cause);
      proxy && refused && refused->answer.starts_with("403")) {
    return fmt::format(
        "The headless Chrome could not be downloaded: the proxy {} refused to reach {} ({}), as "
        "its rules forbid that host. The proxy comes from {}; ask whoever keeps it to let {} "
        "through, then install again.",
        proxy->shown, refused->host, refused->answer, proxy->origin, refused->host);
  }
  return fmt::format(
      "The headless Chrome could not be downloaded: {}. Check that this computer is online; "
      "behind a proxy, name it in ~/.npmrc (https-proxy) or in HTTPS_PROXY, then install again.",
      *cause);
}

}  // namespace

// Returns none once HyperFrames is in place and a halt otherwise. The steps depend on their order:
// the old marker goes, the pinned files are written, the network settings are checked, npm
// installs, the program answers with its version, and only then is the new marker written.
std::optional<InstallHalt> Install::hyperframes(const Found& found, const NodeFound& node,
                                                const std::optional<Pin>& pin,
                                                const NpmSettings& settings,
                                                std::string_view registry) {
  auto& install = *this;
  const auto& profile = install.profile;
  const auto named = fmt::format("HyperFrames {}", hyperframes_release);
  if (std::holds_alternative<hyperframes::Installed>(found.hyperframes)) {
    install.end(named, true, fmt::format("Installed at {}", hyperframes_package(profile).string()));
    return std::nullopt;
  }
  if (!pin) {
    install.end(named, false,
                "This build of the desk is missing its pinned list of HyperFrames' packages "
                "(video-tools/package-lock.json), so HyperFrames can't be installed.");
    return InstallHalt::failed();
  }
  const auto step = fmt::format("Installing HyperFrames {} (about 33 MB)", hyperframes_release);
  install.begin(step);
  // The marker goes before the pinned files are replaced, so that an install broken off later
  // doesn't leave the old record beside new contents.
  forget(marker(profile, "hyperframes"));
  // `npm ci` installs exactly what the lock file lists and fails when package.json disagrees with
  // it, so both files are written from the same pin. The first that can't be written ends the
  // install with its name in the message.
  for (const auto& [name, content] :
       {std::pair{"package.json", &pin->manifest}, {"package-lock.json", &pin->lock}}) {
    try {
      files::write_whole(tools_dir(profile) / name, *content, files::owner_only);
    } catch (const OsError& failure) {
      install.end(step, false,
                  fmt::format("Could not copy {}: {}", name, failure.code().message()));
      return InstallHalt::failed();
    }
  }

  // Both checks come before npm starts, so a setting that npm would read differently, or a proxy
  // that refuses, is told in the desk's words instead of npm's.
  if (auto otherwise = npm_reads_otherwise(settings, registry)) {
    install.end(step, false, std::move(*otherwise));
    return InstallHalt::failed();
  }
  if (auto refusal = proxy_refusal(install.stop, settings, registry)) {
    install.end(step, false, std::move(*refusal));
    return InstallHalt::failed();
  }

  // npm is itself a script, so Node is the program and npm's path the first argument.
  // `--ignore-scripts` keeps the packages' install scripts from running, and the http log level
  // makes npm print its requests, output that the silence limit below can go by.
  auto npm = run::ToolSpec::make("npm", node.node, tools_dir(profile))
                 .args({node.npm.string(), "ci", "--ignore-scripts", "--omit=dev", "--no-audit",
                        "--no-fund", "--loglevel=http"});
  npm.env = npm_env(profile, agents::job::desk_environment(), settings, registry);
  // Two hours for the whole run and ten minutes without output, which leaves room for a slow
  // connection.
  npm.overall = agents::job::Seconds{7200};
  npm.silence = agents::job::Seconds{600};
  auto installed = install.tool(npm, step);
  // A halt is passed on unchanged, here and after the other tool runs. Only a finished ToolRun is
  // judged in this function, which then closes the step itself.
  if (auto* halt = std::get_if<InstallHalt>(&installed)) return *halt;
  if (const auto& ran = std::get<run::ToolRun>(installed); !ran.succeeded()) {
    install.end(step, false, ran.failure("npm ci"));
    return InstallHalt::failed();
  }

  // A successful npm run doesn't show that the program starts, so it is asked for its version, and
  // the last line it prints must equal the pinned release exactly. A different version fails just
  // as a crash does.
  auto asked = install.hyperframes_says(node, {"--version"}, step);
  if (auto* halt = std::get_if<InstallHalt>(&asked)) return *halt;
  const auto& version_run = std::get<run::ToolRun>(asked);
  const auto answer = last_answer(version_run);
  if (!version_run.succeeded() || answer != hyperframes_release) {
    install.end(step, false,
                fmt::format("HyperFrames was installed at {} but answers {} instead of {}.\n{}",
                            hyperframes_entry(profile).string(), in_quotes(answer),
                            hyperframes_release, version_run.failure("HyperFrames")));
    return InstallHalt::failed();
  }

  // A failure to turn telemetry off is only logged and the install goes on, but a halt still ends
  // it.
  auto telemetry = install.hyperframes_says(node, {"telemetry", "disable"}, step);
  if (auto* halt = std::get_if<InstallHalt>(&telemetry)) return *halt;
  if (const auto& ran = std::get<run::ToolRun>(telemetry); !ran.succeeded()) {
    log::warn("{}", incoming::report(ran.failure("hyperframes telemetry disable")));
  }

  // Written only after the version check, with the digest of the lock file, so the record ties the
  // installed release to the package list it came from. If it can't be written the whole step
  // fails, although the packages are there.
  const HyperframesMarker record{.version = std::string{hyperframes_release},
                                 .lock_sha256 = pin->lock_sha()};
  if (auto failure = write_marker(marker(profile, "hyperframes"), record)) {
    install.end(step, false, std::move(*failure));
    return InstallHalt::failed();
  }
  // The cache goes only after the marker is written, so an install that failed earlier leaves it
  // for the next try. An error is passed over, as leftovers cost only disk space.
  std::error_code ignored;
  fs::remove_all(npm_cache(profile), ignored);
  install.end(step, true, fmt::format("Installed at {}", hyperframes_package(profile).string()));
  return std::nullopt;
}

// HyperFrames does the fetching here, so it must already be installed at its entry script. A shell
// that was found, the desk's own or another, ends the work at once. Otherwise the download is
// confirmed by looking for the build in the cache and starting it before the marker is written.
std::optional<InstallHalt> Install::chrome(const Found& found, const NodeFound& node,
                                           const NpmSettings& settings) {
  auto& install = *this;
  const auto& profile = install.profile;
  const auto build = chrome_build();
  if (found.chrome) {
    const auto& shell = *found.chrome;
    install.end(fmt::format("Chrome headless shell {}", shell.version), true,
                fmt::format("{}: {}", shell.source == "desk" ? shell.place : "in " + shell.place,
                            shell.path.string()));
    return std::nullopt;
  }
  const auto step = fmt::format("Downloading Chrome headless shell {} (about 98 MB)", build);
  install.begin(step);
  forget(marker(profile, "chrome"));
  const auto cache = tools_home(profile) / ".cache/hyperframes";
  // Clears the previous download and both lock entries so that HyperFrames begins afresh. Removing
  // what isn't there is no error, so a first install passes, while an entry that can't be removed
  // halts the step, unlike the marker above.
  for (const char* name : {"chrome", ".chrome.install.lock", ".chrome.install.reclaim.lock"}) {
    std::error_code failure;
    fs::remove_all(cache / name, failure);
    if (failure) {
      install.end(
          step, false,
          fmt::format("Could not clear {}: {}", (cache / name).string(), failure.message()));
      return InstallHalt::failed();
    }
  }

  // Node cannot read a proxy that the desk cannot, and would fail in words of its own.
  const auto proxy = download_proxy(settings, chrome_download_origin);
  // `read` is empty when no proxy was chosen, and holds an error when the address can't be read.
  // Only the second case ends the step here, with the setting to blame added to the message.
  if (const auto read =
          proxy.transform([](const auto& chosen) { return http::proxy_as_read(chosen.address); });
      read && !*read) {
    const auto refused = http::unreadable_proxy(chrome_download_origin, *proxy, read->error());
    install.end(step, false,
                fmt::format("HyperFrames was not started, since {}.", refused.cause()) +
                    npm_setting_blamed(settings, chrome_download_origin, refused));
    return InstallHalt::failed();
  }
  auto ensure = run::ToolSpec::make("HyperFrames", node.node, tools_home(profile))
                    .args({hyperframes_entry(profile).string(), "browser", "ensure"});
  ensure.env = hyperframes_env(tools_home(profile).string());
  for (auto& pair : download_env(agents::job::desk_environment(), settings))
    ensure.env.push_back(std::move(pair));
  ensure.overall = agents::job::Seconds{7200};
  // Its spinner turns on while nothing arrives, so only a changed line counts as news.
  ensure.silence = install.download_silence;
  ensure.changed_only = true;
  // HyperFrames says so and then spins on, waiting for nothing.
  ensure.failure_marks = {std::string{chrome_download_failed}};
  auto fetched = install.tool(ensure, step);
  if (auto* halt = std::get_if<InstallHalt>(&fetched)) return *halt;
  const auto& fetch_run = std::get<run::ToolRun>(fetched);
  // A run stopped for silence is told apart before the general failure check, since it has no
  // failed line to quote and its message names the limit and the proxy instead.
  if (fetch_run.stopped == StopKind::Idle) {
    install.end(step, false, chrome_stalled(ensure, chrome_proxy(proxy, settings)));
    return InstallHalt::failed();
  }
  if (!fetch_run.succeeded()) {
    install.end(step, false, chrome_failure(fetch_run, chrome_proxy(proxy, settings)));
    return InstallHalt::failed();
  }
  // HyperFrames' success isn't enough: the exact build must be in the desk's cache. If it isn't,
  // the run's output is quoted as the best clue to what happened.
  const auto shell = chrome_in(desk_chrome_cache(profile), build);
  if (!shell) {
    install.end(
        step, false,
        fmt::format("HyperFrames finished, but Chrome {} isn't in {}. Its last words:\n{}", build,
                    desk_chrome_cache(profile).string(), text::join(fetch_run.lines, "\n")));
    return InstallHalt::failed();
  }

  // Starting the shell catches a download that is complete but can't run on this computer, for
  // instance for want of a system library. The answer isn't compared with the build, it only has
  // to be more than blank lines.
  auto start = run::ToolSpec::make("Chrome", *shell, tools_home(profile)).args({"--version"});
  start.overall = agents::job::Seconds{60};
  start.silence = agents::job::Seconds{60};
  auto started = install.tool(start, step);
  if (auto* halt = std::get_if<InstallHalt>(&started)) return *halt;
  if (const auto& ran = std::get<run::ToolRun>(started);
      !ran.succeeded() || last_answer(ran).empty()) {
    install.end(step, false,
                fmt::format("Chrome was downloaded to {} but doesn't start there.\n{}",
                            shell->string(), ran.failure("Chrome")));
    return InstallHalt::failed();
  }
  // Comes last, so the marker records only a shell that has started, with its build and path.
  if (auto failure =
          write_marker(marker(profile, "chrome"), ChromeMarker{build, shell->string()})) {
    install.end(step, false, std::move(*failure));
    return InstallHalt::failed();
  }
  install.end(step, true, shell->string());
  return std::nullopt;
}

}  // namespace reva::video::tools
