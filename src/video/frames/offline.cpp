#include "video/frames/offline.hpp"

#include <algorithm>
#include <array>

#include "base/text.hpp"
#include "base/unicode.hpp"

namespace reva::video::frames {
namespace {

/// The attributes through which a page, or a drawing within it, loads something.
constexpr std::array<std::string_view, 12> loading_attributes{
    "src",    "srcset",     "href",       "xlink:href", "poster", "data",
    "action", "formaction", "background", "ping",       "lowsrc", "imagesrcset"};

/// Schemes that name nothing outside the page.
constexpr std::array<std::string_view, 3> inner_schemes{"data", "blob", "about"};

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

/// As a browser reads an address: tabs and line breaks inside it dropped, spaces around it.
std::string as_read(std::string_view value) {
  std::string out;
  for (const char c : value) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return std::string{text::trim(out)};
}

bool leads_outside(std::string_view url, bool escapes) {
  if (url.empty() || url.front() == '#') return false;
  if (escapes && (url.contains('&') || url.contains('\\'))) return true;
  if (url.starts_with("//") || url.starts_with("\\\\") || url.starts_with("/\\")) return true;
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const auto scheme = url.substr(0, colon);
  const bool is_scheme = ascii::is_alpha(scheme.front()) && std::ranges::all_of(scheme, [](char c) {
                           return ascii::is_alnum(c) || c == '+' || c == '-' || c == '.';
                         });
  if (!is_scheme) return false;
  return std::ranges::find(inner_schemes, text::ascii_lower(scheme)) == inner_schemes.end();
}

/// The value after `=` at `at`, quoted or bare.
std::string_view value_at(std::string_view text, std::size_t at) {
  while (at < text.size() && space(text[at])) ++at;
  if (at >= text.size()) return {};
  if (text[at] == '"' || text[at] == '\'') {
    const auto close = text.find(text[at], at + 1);
    return text.substr(at + 1, close == std::string_view::npos ? close : close - at - 1);
  }
  auto end = at;
  while (end < text.size() && !space(text[end]) && text[end] != '>') ++end;
  return text.substr(at, end - at);
}

void attributes(std::string_view text, std::string_view lowered, std::vector<std::string>& found) {
  for (const auto name : loading_attributes) {
    for (auto at = lowered.find(name); at != std::string_view::npos;
         at = lowered.find(name, at + 1)) {
      if (at == 0 || !(space(lowered[at - 1]) || lowered[at - 1] == '"' ||
                       lowered[at - 1] == '\'' || lowered[at - 1] == '/'))
        continue;
      auto after = at + name.size();
      while (after < lowered.size() && space(lowered[after])) ++after;
      if (after >= lowered.size() || lowered[after] != '=') continue;
      const auto value = value_at(text, after + 1);
      std::vector<std::string_view> candidates{value};
      if (name.ends_with("srcset")) {
        candidates.clear();
        for (const auto part : text::split(value, ",")) {
          const auto words = text::words(part);
          if (!words.empty()) candidates.push_back(words.front());
        }
      }
      for (const auto candidate : candidates) {
        auto url = as_read(candidate);
        if (leads_outside(url, true)) found.push_back(std::move(url));
      }
    }
  }
}

void style_urls(std::string_view text, std::string_view lowered, std::vector<std::string>& found) {
  for (auto at = lowered.find("url("); at != std::string_view::npos;
       at = lowered.find("url(", at + 1)) {
    const auto close = text.find(')', at);
    auto inside = text::trim(text.substr(
        at + 4, close == std::string_view::npos ? std::string_view::npos : close - at - 4));
    if (inside.size() >= 2 && (inside.front() == '"' || inside.front() == '\'') &&
        inside.back() == inside.front()) {
      inside = inside.substr(1, inside.size() - 2);
    }
    auto url = as_read(inside);
    if (leads_outside(url, true)) found.push_back(std::move(url));
  }
  for (auto at = lowered.find("@import"); at != std::string_view::npos;
       at = lowered.find("@import", at + 1)) {
    const auto rest = text::trim_start(text.substr(at + 7));
    if (rest.empty() || (rest.front() != '"' && rest.front() != '\'')) continue;
    const auto close = rest.find(rest.front(), 1);
    auto url = as_read(rest.substr(1, close == std::string_view::npos ? close : close - 1));
    if (leads_outside(url, true)) found.push_back(std::move(url));
  }
}

bool is_page(const fs::path& file) {
  const auto extension = text::ascii_lower(file.extension().string());
  return extension == ".html" || extension == ".htm" || extension == ".css" || extension == ".svg";
}

}  // namespace

std::vector<std::string> remote_references(std::string_view markup) {
  const auto lowered = text::ascii_lower(markup);
  std::vector<std::string> found;
  attributes(markup, lowered, found);
  style_urls(markup, lowered, found);
  return found;
}

std::optional<RemoteReference> first_remote_reference(const fs::path& folder) {
  std::error_code failure;
  for (fs::recursive_directory_iterator entry{folder, failure}, end; !failure && entry != end;
       entry.increment(failure)) {
    if (!entry->is_regular_file(failure) || !is_page(entry->path())) continue;
    const auto bytes = files::try_read(entry->path());
    if (!bytes) continue;
    auto found = remote_references(*bytes);
    if (!found.empty()) return RemoteReference{entry->path(), std::move(found.front())};
  }
  return std::nullopt;
}

}  // namespace reva::video::frames
