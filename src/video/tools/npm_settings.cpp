#include "video/tools/npm_settings.hpp"

#include <array>

#include "base/text.hpp"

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

std::optional<Values> file_values(const std::optional<fs::path>& file,
                                  const agents::job::Environment& environment) {
  if (!file) return std::nullopt;
  try {
    const auto bytes = files::try_read(*file);
    if (bytes) return npmrc_values(*bytes, environment);
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

/// `npm_config_https_proxy` and `NPM_CONFIG_HTTPS_PROXY` are both the key "https-proxy".
Values environment_values(const agents::job::Environment& environment) {
  Values values;
  for (const auto& [name, value] : environment) {
    const auto lowered = text::ascii_lower(name);
    const auto key = text::strip_prefix(lowered, "npm_config_");
    if (!key || key->empty()) continue;
    values[text::replace_all(*key, "_", "-")] = {value};
  }
  return values;
}

std::optional<fs::path> global_file(const Values& from_environment, const NpmFiles& files) {
  if (const auto named = from_environment.find("globalconfig"); named != from_environment.end())
    return fs::path{named->second.front()};
  if (const auto prefix = from_environment.find("prefix"); prefix != from_environment.end())
    return fs::path{prefix->second.front()} / "etc" / "npmrc";
  if (!files.node) return std::nullopt;
  std::error_code failure;
  const auto real = fs::canonical(*files.node, failure);
  return (failure ? *files.node : real).parent_path().parent_path() / "etc" / "npmrc";
}

std::optional<std::string> first(const std::vector<Values>& layers, std::string_view key) {
  for (const auto& layer : layers) {
    const auto found = layer.find(std::string{key});
    if (found != layer.end() && !found->second.empty() && !found->second.front().empty())
      return found->second.front();
  }
  return std::nullopt;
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
  std::vector<Values> layers{environment_values(environment)};
  const auto& named = layers.front();
  std::optional<fs::path> user;
  if (const auto found = named.find("userconfig"); found != named.end()) {
    user = fs::path{found->second.front()};
  } else if (files.home) {
    user = *files.home / ".npmrc";
  }
  for (const auto& file : {user, global_file(named, files)}) {
    if (auto values = file_values(file, environment)) layers.push_back(std::move(*values));
  }

  NpmSettings settings{.registry = first(layers, "registry"),
                       .proxy = first(layers, "proxy"),
                       .https_proxy = first(layers, "https-proxy"),
                       .noproxy = first(layers, "noproxy"),
                       .cafile = first(layers, "cafile"),
                       .ca = {},
                       .strict_ssl = std::nullopt};
  if (settings.cafile && settings.cafile->starts_with("~/") && files.home) {
    settings.cafile = (*files.home / settings.cafile->substr(2)).string();
  }
  for (const auto& layer : layers) {
    if (const auto found = layer.find("ca"); found != layer.end()) {
      for (const auto& pem : found->second) {
        if (!text::is_blank(pem)) settings.ca.push_back(text::replace_all(pem, "\\n", "\n"));
      }
      break;
    }
  }
  if (const auto strict = first(layers, "strict-ssl")) settings.strict_ssl = *strict != "false";
  return settings;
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
  // As npm's own fetch does: `https-proxy` for an https address, before `proxy`.
  if (url.starts_with("https:") && settings.https_proxy) {
    transport.proxy = settings.https_proxy;
  } else {
    transport.proxy = settings.proxy;
  }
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
