#include "video/tools/npm_settings.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "base/credentials.hpp"
#include "base/secret_names.hpp"
#include "base/secrets.hpp"
#include "base/text.hpp"
#include "system/proxy.hpp"
#include "system/url.hpp"

namespace reva::video::tools {
namespace {

using Values = std::map<std::string, std::vector<std::string>>;

const std::string* variable(const agents::job::Environment& environment, std::string_view name) {
  for (const auto& [key, value] : environment) {
    if (key == name) return &value;
  }
  return nullptr;
}

/// `${NAME}` and `${NAME?}` replaced by the variable, or by nothing when it is unset.
std::string filled(std::string_view value, const agents::job::Environment& environment) {
  std::string out;
  while (!value.empty()) {
    const auto open = value.find("${");
    const auto close = open == std::string_view::npos ? open : value.find('}', open);
    if (close == std::string_view::npos) break;
    out += value.substr(0, open);
    auto name = value.substr(open + 2, close - open - 2);
    if (name.ends_with('?')) name.remove_suffix(1);
    if (const auto* set = variable(environment, name)) out += *set;
    value.remove_prefix(close + 1);
  }
  out += value;
  return out;
}

/// A value as the ini reader takes it: quoted whole, or up to an unescaped `;` or `#`.
std::string unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return std::string{value.substr(1, value.size() - 2)};
  }
  std::string out;
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (value[at] == '\\' && at + 1 < value.size() &&
        (value[at + 1] == ';' || value[at + 1] == '#')) {
      out += value[++at];
    } else if (value[at] == ';' || value[at] == '#') {
      break;
    } else {
      out += value[at];
    }
  }
  return std::string{text::trim(out)};
}

/// The values of one source of settings, and where each came from.
struct Layer {
  Values values;
  std::map<std::string, std::string> origins;
  /// Each setting of a file as it is written there, with what follows a `;` or `#` that npm
  /// reads as a comment: the learner's password may hold one, and a program may repeat it whole.
  Values written;
};

/// The settings of a file as they are written, each value to the end of its line.
Values written_values(std::string_view text, const agents::job::Environment& environment) {
  Values written;
  for (auto line : text::lines(text)) {
    line = text::trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '#' || line.front() == '[') continue;
    const auto pair = text::split_once(line, "=");
    if (!pair) continue;
    auto value = text::trim(pair->second);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    const auto key = text::trim(pair->first);
    written[filled(text::strip_suffix(key, "[]").value_or(key), environment)].push_back(
        filled(value, environment));
  }
  return written;
}

std::optional<Layer> file_layer(const std::optional<fs::path>& file,
                                const agents::job::Environment& environment) {
  if (!file) return std::nullopt;
  try {
    const auto bytes = files::try_read(*file);
    if (!bytes) return std::nullopt;
    Layer layer{npmrc_values(*bytes, environment), {}, written_values(*bytes, environment)};
    for (const auto& [key, ignored] : layer.values) layer.origins[key] = file->string();
    return layer;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

/// `npm_config_https_proxy` and `NPM_CONFIG_HTTPS_PROXY` are both the key "https-proxy".
Layer environment_layer(const agents::job::Environment& environment) {
  Layer layer;
  for (const auto& [name, value] : environment) {
    const auto lowered = text::ascii_lower(name);
    const auto key = text::strip_prefix(lowered, "npm_config_");
    if (!key || key->empty()) continue;
    const auto setting = text::replace_all(*key, "_", "-");
    layer.values[setting] = {value};
    layer.origins[setting] = "the environment variable " + name;
  }
  return layer;
}

struct Found {
  std::string value;
  std::string origin;
};

std::optional<Found> first(const std::vector<Layer>& layers, std::string_view key) {
  for (const auto& layer : layers) {
    const auto found = layer.values.find(std::string{key});
    if (found != layer.values.end() && !found->second.empty() && !found->second.front().empty())
      return Found{found->second.front(), layer.origins.at(found->first)};
  }
  return std::nullopt;
}

/// The secrets that npm's settings hold, masked wherever a text shows them: the logins of its
/// addresses and the values of the settings whose names say they hold one, as any name is read
/// (`_authToken`, also under a `//host/:` prefix, `_auth`, `_password`).
void remember_secrets(const std::vector<Layer>& layers) {
  const auto remember = [](const Values& settings) {
    for (const auto& [key, values] : settings) {
      for (const auto& value : values) {
        if (secret_names::holds_a_secret(key, value)) secrets::remember(value);
        if (key == "registry" || key == "proxy" || key == "https-proxy") remember_login(value);
      }
    }
  };
  for (const auto& layer : layers) {
    remember(layer.values);
    remember(layer.written);
  }
}

/// npm's settings file in its own package folder, beside its `bin`.
std::optional<fs::path> builtin_file(const NpmFiles& files) {
  if (!files.npm) return std::nullopt;
  std::error_code failure;
  const auto real = fs::canonical(*files.npm, failure);
  if (failure) return std::nullopt;
  return real.parent_path().parent_path() / "npmrc";
}

/// `layers` are the environment's and the user file's settings, then the built-in file's. Where
/// none names a prefix, npm's own is `PREFIX`, else the folder above the Node's `bin`.
std::optional<fs::path> global_file(const std::vector<Layer>& layers,
                                    const agents::job::Environment& environment,
                                    const NpmFiles& files) {
  if (const auto named = first(layers, "globalconfig")) return fs::path{named->value};
  if (const auto prefix = first(layers, "prefix")) return fs::path{prefix->value} / "etc" / "npmrc";
  if (const auto* prefix = variable(environment, "PREFIX"); prefix && !prefix->empty())
    return fs::path{*prefix} / "etc" / "npmrc";
  if (!files.node) return std::nullopt;
  std::error_code failure;
  const auto real = fs::canonical(*files.node, failure);
  return (failure ? *files.node : real).parent_path().parent_path() / "etc" / "npmrc";
}

std::optional<std::string> value_of(const NpmSettings& settings, std::string_view key) {
  if (key == "registry") return settings.registry;
  if (key == "proxy") return settings.proxy;
  if (key == "https-proxy") return settings.https_proxy;
  if (key == "noproxy") return settings.noproxy;
  if (key == "cafile") return settings.cafile;
  if (key == "strict-ssl" && settings.strict_ssl) return *settings.strict_ssl ? "true" : "false";
  return std::nullopt;
}

/// As npm's own fetch does: `https-proxy` for an https address, before `proxy`.
bool uses_https_proxy(const NpmSettings& settings, std::string_view url) {
  return url.starts_with("https:") && settings.https_proxy;
}

std::string blamed(const NpmSettings& settings, std::string_view key, std::string_view what) {
  const auto shown = npm_setting_shown(settings, key);
  if (!shown) return {};
  return fmt::format(" {} {}; correct or remove it, then install again.", what, *shown);
}

/// The npm setting that names the proxy of a download from `url`, where one does.
std::optional<std::string_view> proxy_key(const NpmSettings& settings, std::string_view url) {
  if (uses_https_proxy(settings, url)) return "https-proxy";
  if (settings.proxy) return "proxy";
  return std::nullopt;
}

/// The proxy that a failed download went through, as the learner set it: the npm setting with its
/// file, or the environment variable.
std::optional<std::string> proxy_shown(const NpmSettings& settings, std::string_view url,
                                       const http::Error& error) {
  if (error.proxy().empty()) return std::nullopt;
  const auto key = proxy_key(settings, url);
  return key ? npm_setting_shown(settings, *key) : error.proxy();
}

}  // namespace

Values npmrc_values(std::string_view text, const agents::job::Environment& environment) {
  Values values;
  bool in_section = false;
  for (auto line : text::lines(text)) {
    line = text::trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      in_section = true;
      continue;
    }
    const auto pair = text::split_once(line, "=");
    if (in_section || !pair) continue;
    auto key = std::string{text::trim(pair->first)};
    auto value = filled(unquoted(text::trim(pair->second)), environment);
    if (auto listed = text::strip_suffix(key, "[]")) {
      values[std::string{*listed}].push_back(std::move(value));
    } else {
      values[filled(key, environment)] = {std::move(value)};
    }
  }
  return values;
}

NpmSettings npm_settings(const agents::job::Environment& environment, const NpmFiles& files) {
  std::vector<Layer> layers{environment_layer(environment)};
  std::optional<fs::path> user;
  if (const auto named = first(layers, "userconfig")) {
    user = fs::path{named->value};
  } else if (files.home) {
    user = *files.home / ".npmrc";
  }
  if (auto values = file_layer(user, environment)) layers.push_back(std::move(*values));
  auto builtin = file_layer(builtin_file(files), environment);
  auto asked = layers;
  if (builtin) asked.push_back(*builtin);
  if (auto values = file_layer(global_file(asked, environment, files), environment))
    layers.push_back(std::move(*values));
  if (builtin) layers.push_back(std::move(*builtin));

  remember_secrets(layers);
  NpmSettings settings;
  const auto take = [&](std::string_view key, std::optional<std::string>& into) {
    if (auto found = first(layers, key)) {
      into = std::move(found->value);
      settings.origins[std::string{key}] = std::move(found->origin);
    }
  };
  take("registry", settings.registry);
  take("proxy", settings.proxy);
  take("https-proxy", settings.https_proxy);
  take("noproxy", settings.noproxy);
  take("cafile", settings.cafile);
  if (settings.cafile && settings.cafile->starts_with("~/") && files.home) {
    settings.cafile = (*files.home / settings.cafile->substr(2)).string();
  }
  for (const auto& layer : layers) {
    if (const auto found = layer.values.find("ca"); found != layer.values.end()) {
      for (const auto& pem : found->second) {
        if (!text::is_blank(pem)) settings.ca.push_back(text::replace_all(pem, "\\n", "\n"));
      }
      if (!settings.ca.empty()) settings.origins["ca"] = layer.origins.at("ca");
      break;
    }
  }
  std::optional<std::string> strict;
  take("strict-ssl", strict);
  if (strict) settings.strict_ssl = *strict != "false";
  return settings;
}

std::optional<std::string> npm_setting_shown(const NpmSettings& settings, std::string_view key) {
  const auto origin = settings.origins.find(std::string{key});
  if (origin == settings.origins.end()) return std::nullopt;
  if (key == "ca") {
    return fmt::format("ca ({} certificates) (from {})", settings.ca.size(), origin->second);
  }
  const auto value = value_of(settings, key);
  if (!value) return std::nullopt;
  return fmt::format("{} = {} (from {})", key, json::write(mask_address(*value)), origin->second);
}

std::string npm_setting_blamed(const NpmSettings& settings, std::string_view url,
                               const http::Error& error) {
  using Kind = http::Error::Kind;
  if (error.kind() == Kind::BadRequest) {
    return blamed(settings, "registry", "The download's address comes from");
  }
  // Nothing went through it: the proxy is named where it was set, or by the variable already.
  if (error.kind() == Kind::UnreadableProxy) {
    const auto key = proxy_key(settings, url);
    return key ? blamed(settings, *key, "The proxy comes from") : std::string{};
  }
  const auto& cause = error.cause();
  const bool certificates = error.kind() == Kind::Transfer &&
                            (cause.contains("SSL") || text::lower(cause).contains("certificate"));
  const auto proxy = proxy_shown(settings, url, error);
  const auto trusted = npm_setting_shown(settings, settings.cafile ? "cafile" : "ca");
  if (proxy && certificates && trusted) {
    return fmt::format(
        " The download went through the proxy of {} and trusts the certificates of {}; correct "
        "or remove them, then install again.",
        *proxy, *trusted);
  }
  if (certificates && trusted) {
    return fmt::format(
        " The download trusts the certificates of {}; correct or remove it, then install again.",
        *trusted);
  }
  if (proxy && error.proxy_refused_login()) {
    return fmt::format(
        " The proxy comes from {}; correct its user name and password, then install again.",
        *proxy);
  }
  // Whatever else broke off on the way went through the proxy: it is not there, or it holds the
  // tunnel shut.
  if (proxy) {
    return fmt::format(
        " The download went through the proxy of {}; correct or remove it, then install again.",
        *proxy);
  }
  return {};
}

std::optional<std::string> npm_reads_otherwise(const NpmSettings& settings, std::string_view url) {
  const auto said = [](std::string_view setting) {
    return fmt::format(
        "npm reads a backslash in an address as a /, so it would read {} otherwise than the desk "
        "did: write the backslash as %5C there, then install again.",
        setting);
  };
  if (settings.registry && settings.registry->contains('\\')) {
    return said(npm_setting_shown(settings, "registry").value_or("registry"));
  }
  // The proxy that the desk's own download took, from npm's settings or the environment's.
  const auto address = http::Url::parse(url);
  const auto proxy =
      address ? http::proxy_chosen(*address, npm_transport(settings, url)) : std::nullopt;
  if (!proxy || !proxy->address.contains('\\')) return std::nullopt;
  if (!proxy->variable.empty())
    return said("the proxy of the environment variable " + proxy->variable);
  const auto key = proxy_key(settings, url);
  return said(key ? npm_setting_shown(settings, *key).value_or(std::string{*key}) : "its proxy");
}

agents::job::Environment npm_settings_env(const NpmSettings& settings) {
  agents::job::Environment env;
  const std::array<std::pair<const char*, const std::optional<std::string>*>, 5> named{{
      {"npm_config_registry", &settings.registry},
      {"npm_config_proxy", &settings.proxy},
      {"npm_config_https_proxy", &settings.https_proxy},
      {"npm_config_noproxy", &settings.noproxy},
      {"npm_config_cafile", &settings.cafile},
  }};
  for (const auto& [name, value] : named) {
    if (*value) env.emplace_back(name, **value);
  }
  if (!settings.ca.empty()) env.emplace_back("npm_config_ca", text::join(settings.ca, "\n"));
  if (settings.strict_ssl) {
    env.emplace_back("npm_config_strict_ssl", *settings.strict_ssl ? "true" : "false");
  }
  return env;
}

http::Transport npm_transport(const NpmSettings& settings, std::string_view url) {
  http::Transport transport;
  transport.proxy = uses_https_proxy(settings, url) ? settings.https_proxy : settings.proxy;
  transport.no_proxy = settings.noproxy;
  transport.ca_file = settings.cafile;
  if (!settings.ca.empty()) transport.ca_pem = text::join(settings.ca, "\n");
  transport.verify_certificates = settings.strict_ssl.value_or(true);
  return transport;
}

std::string npm_registry(const NpmSettings& settings, std::string_view fallback) {
  auto registry = settings.registry.value_or(std::string{fallback});
  if (!registry.empty() && !registry.ends_with('/')) registry += '/';
  return registry;
}

}  // namespace reva::video::tools
