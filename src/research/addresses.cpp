/*
 * Reads web addresses as text, without fetching anything, to decide which pages a course may draw
 * on and which address to ask for. The source checks go through `host_of`, and an address it
 * cannot read counts as no source. `normalize_fetch_url` and `fallback_source` rewrite known
 * shapes of address, while `path_specificity` gives a number to rank them by.
 */
#include "research/addresses.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "base/lists.hpp"
#include "base/text.hpp"
#include "catalog/catalog.hpp"

namespace reva::research {
namespace {

std::optional<std::string_view> after_either(std::string_view text, std::string_view one,
                                             std::string_view other) {
  return text::strip_prefix(text, one).or_else([&] { return text::strip_prefix(text, other); });
}

std::optional<std::string_view> after_scheme(std::string_view url) {
  return after_either(url, "https://", "http://");
}

bool is_on_hosts_of(const catalog::CourseDefinition& course, std::string_view url) {
  const auto host = host_of(url);
  return host && std::ranges::any_of(course.source_hosts, [&](const std::string& source) {
           // The dot keeps "notexample.org" from passing as "example.org", while
           // "docs.example.org" does pass. `host_of` lower-cases, so a source host must be in
           // lower case to match.
           return *host == source || host->ends_with('.' + source);
         });
}

std::string phrase_from(std::string_view page) {
  // This must come before underscores turn into spaces, or "003f" would stay in the phrase as a
  // word.
  std::string phrase = text::replace_all(page, "_003f", "");
  std::ranges::replace_if(
      phrase, [](char c) { return c == '-' || c == '_'; }, ' ');
  return text::trimmed(phrase);
}

FallbackSource manual_page(std::string_view command, std::string focus) {
  return {fmt::format("https://man7.org/linux/man-pages/man1/{}.1.html", command),
          std::move(focus)};
}

}  // namespace

bool is_web_address(std::string_view url) { return after_scheme(url).has_value(); }

std::string_view without_trailing_slashes(std::string_view url) {
  // For a text of slashes alone, `npos + 1` wraps to 0 and the result is empty.
  return url.substr(0, url.find_last_not_of('/') + 1);
}

std::optional<std::string> host_of(std::string_view url) {
  const auto rest = after_scheme(url);
  if (!rest) return std::nullopt;
  const auto authority = rest->substr(0, rest->find_first_of("/?#"));
  // A browser ends the authority at a backslash, and would open another host than we had read.
  if (authority.contains('\\')) return std::nullopt;
  const auto host_and_port = authority.substr(authority.rfind('@') + 1);
  return text::non_blank(text::ascii_lower(host_and_port.substr(0, host_and_port.find(':'))));
}

bool is_credible_source(std::string_view url) {
  return std::ranges::any_of(catalog::all(),
                             [&](const auto* course) { return is_on_hosts_of(*course, url); });
}

bool is_source_for(std::string_view course_id, std::string_view url) {
  const auto* course = catalog::course(course_id);
  return course != nullptr && is_on_hosts_of(*course, url);
}

std::string normalize_fetch_url(std::string_view url) {
  url = text::trim(url);
  const auto path = text::strip_prefix(url, "https://github.com/");
  // A path "owner/repo/blob/main/a.md" splits into "owner/repo" and "main/a.md", which the raw
  // host takes joined by one slash. Any other address is only trimmed.
  const auto file = path ? text::split_once(*path, "/blob/") : std::nullopt;
  if (!file) return std::string{url};
  return fmt::format("https://raw.githubusercontent.com/{}/{}", file->first, file->second);
}

std::size_t path_specificity(std::string_view url) {
  constexpr std::size_t pieces_before_path = 3;
  const auto pieces = text::split(url, "/");
  if (pieces.size() <= pieces_before_path) return 0;
  return std::count_if(pieces.begin() + pieces_before_path, pieces.end(),
                       [](std::string_view piece) { return !piece.empty(); });
}

std::optional<FallbackSource> fallback_source(std::string_view url) {
  const auto path = after_either(url, "https://www.gnu.org/software/", "https://gnu.org/software/");
  const auto manual = path ? text::split_once(*path, "/") : std::nullopt;
  if (!manual) return std::nullopt;

  // For "sed/manual/html_node/Regexp-Addresses.html" the package is "sed" and the page
  // "Regexp-Addresses", so the focus on sed's manual page is "Regexp Addresses".
  const auto package = manual->first;
  auto page = text::split(manual->second, "/").back();
  while (const auto shorter = text::strip_suffix(page, ".html")) page = *shorter;

  if (lists::one_of(package, {"bc", "sed", "tar", "bash", "grep", "gawk", "make", "wget"})) {
    return manual_page(package, phrase_from(page));
  }
  if (package == "findutils") return manual_page("find", phrase_from(page));
  if (package == "diffutils") return manual_page("diff", phrase_from(page));
  // Coreutils holds many commands, so only a page such as "ls-invocation" tells which manual page
  // to ask for.
  const auto command = text::strip_suffix(page, "-invocation");
  if (package == "coreutils" && command) return manual_page(*command, std::string{*command});
  return std::nullopt;
}

}  // namespace reva::research
