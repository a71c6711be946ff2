#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agents/job/spec.hpp"
#include "base/files.hpp"
#include "system/http.hpp"

/// The learner's npm settings that decide how packages are reached: the registry, the proxies and
/// the certificates. The desk's npm keeps its own folders and pinned packages, and takes these.
namespace reva::video::tools {

struct NpmSettings {
  std::optional<std::string> registry;
  std::optional<std::string> proxy;
  std::optional<std::string> https_proxy;
  std::optional<std::string> noproxy;
  std::optional<std::string> cafile;
  /// PEM certificates, each whole.
  std::vector<std::string> ca;
  std::optional<bool> strict_ssl;
  /// Where each setting that is set came from, by its name in npm: the file, or the environment
  /// variable, "the environment variable npm_config_proxy".
  std::map<std::string, std::string> origins;
};

/// Where npm would look for its settings files.
struct NpmFiles {
  std::optional<fs::path> home;
  /// The learner's Node, whose prefix holds npm's global settings file unless npm names another.
  std::optional<fs::path> node;
  /// The learner's npm, whose package folder holds its built-in settings file, `npmrc`.
  std::optional<fs::path> npm;
};

/// The keys of an `.npmrc` text with their values, `${NAME}` filled from the environment. A key
/// written `key[]` may hold several; keys under a `[section]` are not settings.
std::map<std::string, std::vector<std::string>> npmrc_values(
    std::string_view text, const agents::job::Environment& environment);

/// Read as npm reads them: the environment's `npm_config_*` first, then the user's file
/// (`npm_config_userconfig`, else `~/.npmrc`), then the global one, then npm's built-in one. The
/// global file is the `globalconfig` that those before it or the built-in one name, else
/// `etc/npmrc` under their `prefix`, else under `PREFIX`, else under the folder above the Node's
/// `bin`.
NpmSettings npm_settings(const agents::job::Environment& environment, const NpmFiles& files);

/// A setting as npm lists it, with where it came from: `https-proxy = "http://proxy:3128" (from
/// /home/a/.npmrc)`. None when it isn't set.
std::optional<std::string> npm_setting_shown(const NpmSettings& settings, std::string_view key);
/// What to add to the failure of a download from `url` that went by the learner's settings: the
/// setting that had a part in `error`, and what to do. Empty where none had.
std::string npm_setting_blamed(const NpmSettings& settings, std::string_view url,
                               const http::Error& error);

/// Where npm would read a setting of a download from `url` otherwise than the desk's own download
/// reads it: what to say before npm runs, naming the setting, where it came from and the fix.
/// npm reads a backslash in an address as a `/`, where libcurl keeps it in the password.
std::optional<std::string> npm_reads_otherwise(const NpmSettings& settings, std::string_view url);

/// The settings as the `npm_config_*` variables of the desk's npm.
agents::job::Environment npm_settings_env(const NpmSettings& settings);
/// How a download from the registry at `url` goes.
http::Transport npm_transport(const NpmSettings& settings, std::string_view url);
/// The learner's registry, else `fallback`, ending in a slash; empty when both are.
std::string npm_registry(const NpmSettings& settings, std::string_view fallback);

}  // namespace reva::video::tools
