/*
 * Resolves a path on disk first and only then matches it against the scope, so a link is judged by
 * its target.
 */
#include "desktop/scope.hpp"

#include <algorithm>

#include <fnmatch.h>

#include "base/text.hpp"

namespace reva::desktop {
namespace {

bool matches(std::string_view pattern, const std::string& path) {
  if (const auto folder = text::strip_suffix(pattern, "**")) return path.starts_with(*folder);
  return ::fnmatch(std::string{pattern}.c_str(), path.c_str(), FNM_PATHNAME) == 0;
}

}  // namespace

std::optional<fs::path> resolve_in_scope(const fs::path& data_folder, Scope scope,
                                         const fs::path& path) try {
  // fnmatch reads a C string and would stop at a NUL, judging only part of the name.
  if (!path.is_absolute() || path.native().contains('\0')) return std::nullopt;
  // Twice, because "missing/../link" is only shortened by the first pass, and not yet followed.
  auto resolved = fs::weakly_canonical(fs::weakly_canonical(path));
  // A path outside the data folder comes out starting with "..", which no "audio/" prefix matches.
  const auto below = resolved.lexically_relative(fs::canonical(data_folder)).string();
  const auto admits = [&](std::string_view pattern) { return matches(pattern, below); };
  return std::ranges::any_of(scope, admits) ? std::optional{std::move(resolved)} : std::nullopt;
} catch (const fs::filesystem_error&) {
  // A data folder that does not exist also ends here, since canonical throws.
  return std::nullopt;
}

}  // namespace reva::desktop
