#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// Which addresses count as primary sources, and how to ask for them.
namespace reva::research {

/// Whether it starts with "http://" or "https://", in lower case.
bool is_web_address(std::string_view url);
std::string_view without_trailing_slashes(std::string_view url);
/// In lower case, without user or port.
std::optional<std::string> host_of(std::string_view url);

/// Whether the host is one of any course's source hosts, or below one.
bool is_credible_source(std::string_view url);
bool is_source_for(std::string_view course_id, std::string_view url);

/// The address to request: a file's page on GitHub becomes the file itself.
std::string normalize_fetch_url(std::string_view url);
/// The number of path segments. A deeper page is likelier to be about one topic.
std::size_t path_specificity(std::string_view url);

struct FallbackSource {
  std::string url;
  /// What to look for on that page.
  std::string focus;

  bool operator==(const FallbackSource&) const = default;
};

/// For a page of a GNU manual, the manual page of the same command.
std::optional<FallbackSource> fallback_source(std::string_view url);

}  // namespace reva::research
