#include "video/tools/layout.hpp"

#include <sys/utsname.h>

#include "agents/process.hpp"
#include "base/text.hpp"
#include "base/unicode.hpp"
#include "platform/host.hpp"
#include "system/processes/programs.hpp"
#include "system/proxy.hpp"
#include "system/url.hpp"
#include "video/run/tool.hpp"

namespace reva::video::tools {

std::string chrome_build_for(std::optional<std::string_view> darwin_release) {
  if (darwin_release) {
    const auto major = text::split_once(*darwin_release, ".");
    const auto number = text::parse<std::uint32_t>(major ? major->first : *darwin_release);
    if (number && *number < 22) return "150.0.7871.124";
  }
  return "152.0.7977.30";
}

std::string chrome_build() {
  if (!platform::is_macos) return chrome_build_for(std::nullopt);
  utsname names{};
  if (::uname(&names) != 0) return chrome_build_for(std::nullopt);
  const std::string_view release{names.release};
  if (!unicode::is_valid(release)) return chrome_build_for(std::nullopt);
  return chrome_build_for(release);
}

fs::path tools_dir(const fs::path& data_dir) { return data_dir / "video-tools"; }
fs::path node_dir(const fs::path& data_dir) { return tools_dir(data_dir) / "node"; }
fs::path desk_node(const fs::path& data_dir) { return node_dir(data_dir) / "bin" / "node"; }
fs::path npm_cache(const fs::path& data_dir) { return tools_dir(data_dir) / "npm-cache"; }
fs::path hyperframes_package(const fs::path& data_dir) {
  return tools_dir(data_dir) / "node_modules" / "hyperframes";
}
fs::path hyperframes_entry(const fs::path& data_dir) {
  return hyperframes_package(data_dir) / "bin" / "hyperframes.mjs";
}
fs::path tools_home(const fs::path& data_dir) { return tools_dir(data_dir) / "home"; }
fs::path downloads_dir(const fs::path& data_dir) { return tools_dir(data_dir) / "downloads"; }
fs::path marker(const fs::path& data_dir, std::string_view tool) {
  return tools_dir(data_dir) / "state" / (std::string{tool} + ".json");
}
fs::path desk_chrome_cache(const fs::path& data_dir) {
  return tools_home(data_dir) / ".cache/hyperframes/chrome/chrome-headless-shell";
}

std::vector<fs::path> chrome_places(const fs::path& cache, std::string_view build, bool macos) {
  const std::string b{build};
  if (!macos) {
    return {cache / ("linux-" + b) / "chrome-headless-shell-linux64" / "chrome-headless-shell"};
  }
  // HyperFrames fetches the build of the Node it runs on, and an arm64 Node may run it.
  return {cache / ("mac-" + b) / "chrome-headless-shell-mac-x64" / "chrome-headless-shell",
          cache / ("mac_arm-" + b) / "chrome-headless-shell-mac-arm64" / "chrome-headless-shell"};
}

std::optional<fs::path> chrome_in(const fs::path& cache, std::string_view build) {
  const auto places = chrome_places(cache, build);
  for (const auto& place : places) {
    if (process::executable(place)) return place;
  }
  return std::nullopt;
}

std::optional<fs::path> npm_cli(const fs::path& node) {
  const auto beside = [](const fs::path& folder) {
    return std::vector<fs::path>{folder / "../lib/node_modules/npm/bin/npm-cli.js",
                                 folder / "node_modules/npm/bin/npm-cli.js"};
  };
  std::vector<fs::path> candidates;
  std::error_code failure;
  if (const auto real = fs::canonical(node, failure); !failure) {
    candidates = beside(real.parent_path());
  }
  for (auto& candidate : beside(node.parent_path())) candidates.push_back(std::move(candidate));
  if (const auto npm = fs::canonical(node.parent_path() / "npm", failure);
      !failure && npm.filename() == "npm-cli.js") {
    candidates.push_back(npm);
  }
  for (const auto& candidate : candidates) {
    if (!fs::is_regular_file(candidate, failure)) continue;
    const auto real = fs::canonical(candidate, failure);
    return failure ? candidate : real;
  }
  return std::nullopt;
}

std::optional<std::string> ask(const fs::path& program, std::string_view argument) {
  process::Command command{.program = program.string(), .args = {std::string{argument}}};
  command.inherit_environment = false;
  for (const auto& [name, value] : run::tool_env(program, {})) command.environment[name] = value;
  try {
    return agents::capture(std::move(command), {.limit = std::chrono::seconds{15}});
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

namespace {

/// Node keeps what it compiled in the tools' own home, where it goes with them, rather than in the
/// learner's temporary folder.
std::pair<std::string, std::string> compile_cache_in(const fs::path& home) {
  return {"NODE_COMPILE_CACHE", (home / ".cache" / "node-compile-cache").string()};
}

}  // namespace

Environment hyperframes_env(const std::string& home, const std::optional<std::string>& browser,
                            const std::optional<std::string>& ffmpeg,
                            const std::optional<std::string>& ffprobe) {
  Environment env{{"HOME", home},
                  {"HYPERFRAMES_NO_TELEMETRY", "1"},
                  {"HYPERFRAMES_SKIP_SKILLS", "1"},
                  {"HYPERFRAMES_NO_UPDATE_CHECK", "1"},
                  {"HYPERFRAMES_NO_AUTO_INSTALL", "1"},
                  {"DO_NOT_TRACK", "1"},
                  {"NO_COLOR", "1"},
                  compile_cache_in(home)};
  if (browser) env.emplace_back("HYPERFRAMES_BROWSER_PATH", *browser);
  if (ffmpeg) env.emplace_back("HYPERFRAMES_FFMPEG_PATH", *ffmpeg);
  if (ffprobe) env.emplace_back("HYPERFRAMES_FFPROBE_PATH", *ffprobe);
  return env;
}

Environment proxy_env(const Environment& desk) {
  Environment kept;
  for (const auto& [name, value] : desk) {
    if (!unicode::is_valid(name)) continue;
    const auto upper = text::ascii_upper(name);
    if (upper == "NO_PROXY" || upper == "HTTP_PROXY" || upper == "HTTPS_PROXY" ||
        upper == "NODE_EXTRA_CA_CERTS") {
      kept.emplace_back(name, value);
    }
  }
  return kept;
}

Environment offline_env(std::string_view nowhere) {
  const std::string proxy{nowhere};
  Environment env;
  for (const auto* name :
       {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
    env.emplace_back(name, proxy);
  }
  // Chrome reaches loopback past any proxy unless the list says "<-loopback>". The servers that
  // HyperFrames opens for the take are added as they listen (resources/offline/own-servers.cjs).
  for (const auto* name : {"no_proxy", "NO_PROXY"}) env.emplace_back(name, "<-loopback>");
  env.emplace_back("NODE_USE_ENV_PROXY", "1");
  return env;
}

std::optional<http::Proxy> download_proxy(const NpmSettings& settings, std::string_view url) {
  const auto address = http::Url::parse(url);
  return address ? http::proxy_chosen(*address, npm_transport(settings, url)) : std::nullopt;
}

Environment download_env(const Environment& desk, const NpmSettings& settings,
                         std::string_view url) {
  Environment env;
  for (auto& pair : proxy_env(desk)) {
    const auto upper = text::ascii_upper(pair.first);
    if (upper == "HTTP_PROXY" || upper == "HTTPS_PROXY" ||
        (upper == "NO_PROXY" && settings.noproxy) ||
        (upper == "NODE_EXTRA_CA_CERTS" && settings.cafile)) {
      continue;
    }
    env.push_back(std::move(pair));
  }
  // Node goes through the proxy that the desk chose for the download, or through none: left to
  // read the variables itself, it would pass over an ALL_PROXY that the desk took, and read the
  // others otherwise than the desk.
  if (const auto proxy = download_proxy(settings, url)) {
    env.emplace_back("HTTPS_PROXY", proxy->address);
  }
  if (const auto address = http::Url::parse(url)) {
    if (const auto proxy = download_proxy(settings, fmt::format("http://{}/", address->host))) {
      env.emplace_back("HTTP_PROXY", proxy->address);
    }
  }
  if (settings.noproxy) env.emplace_back("NO_PROXY", *settings.noproxy);
  if (settings.cafile) env.emplace_back("NODE_EXTRA_CA_CERTS", *settings.cafile);
  env.emplace_back("NODE_USE_ENV_PROXY", "1");
  return env;
}

Environment npm_env(const fs::path& data_dir, const Environment& desk, const NpmSettings& settings,
                    std::string_view registry) {
  const auto home = tools_home(data_dir);
  // Unless the learner's settings name a registry, npm's own default serves the pinned list.
  Environment env{{"HOME", home.string()},
                  {"npm_config_cache", npm_cache(data_dir).string()},
                  {"npm_config_userconfig", (home / ".npmrc").string()},
                  {"npm_config_globalconfig", (home / ".npmrc-global").string()},
                  {"npm_config_update_notifier", "false"},
                  {"npm_config_fund", "false"},
                  {"npm_config_audit", "false"},
                  {"npm_config_progress", "false"},
                  {"NO_COLOR", "1"},
                  compile_cache_in(home)};
  // npm goes through the proxy that the desk's check of the registry went through, or through
  // none. Left to read them itself, it would take another where they differ: of https_proxy and
  // HTTPS_PROXY the later in the environment, an empty one too, never all_proxy, and its
  // `https-proxy` before `proxy` whatever the address. Without a registry nothing was checked.
  const auto address = http::Url::parse(registry);
  auto checked = settings;
  if (address) {
    checked.https_proxy = checked.proxy =
        download_proxy(settings, registry).transform([](http::Proxy&& chosen) {
          return std::move(chosen.address);
        });
  }
  for (auto& pair : proxy_env(desk)) {
    const auto upper = text::ascii_upper(pair.first);
    if (!address || (upper != "HTTP_PROXY" && upper != "HTTPS_PROXY"))
      env.push_back(std::move(pair));
  }
  for (auto& pair : npm_settings_env(checked)) env.push_back(std::move(pair));
  // npm trusts the certificates that the desk's own download trusted, this machine's, where its
  // `cafile` or `ca` does not take their place; else a proxy that only they trust passes the
  // desk's check and fails npm's.
  env.emplace_back("NODE_USE_SYSTEM_CA", "1");
  return env;
}

}  // namespace reva::video::tools
