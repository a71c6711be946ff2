#include "video/frames/policy.hpp"

#include <fmt/core.h>

#include "base/text.hpp"
#include "video/failed.hpp"

namespace reva::video::frames {
namespace {

const std::string policy_head =
    fmt::format(R"(<meta http-equiv="Content-Security-Policy" content="{}">)"
                R"(<script>navigation.addEventListener("navigate", (event) => {{ )"
                R"(if (!event.destination.sameDocument) event.preventDefault(); }});</script>)",
                frame_policy);

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

/// Past the comment whose text begins at `at`, after its `<!--`, as an HTML parser ends it: an
/// empty one at once (`<!-->`, `<!--->`), any other at `--` and any further dashes with `>` after
/// them, or at `--!>`. `npos` when it never closes.
std::size_t past_comment(std::string_view page, std::size_t at) {
  const auto rest = page.substr(at);
  if (rest.starts_with('>')) return at + 1;
  if (rest.starts_with("->")) return at + 2;
  for (auto dashes = page.find("--", at); dashes != std::string_view::npos;
       dashes = page.find("--", dashes + 1)) {
    auto after = dashes + 2;
    while (after < page.size() && page[after] == '-') ++after;
    if (page.substr(after).starts_with('>')) return after + 1;
    if (page.substr(after).starts_with("!>")) return after + 2;
  }
  return std::string_view::npos;
}

/// Past white space and comments from `at`; `npos` within a comment that never closes.
std::size_t past_comments(std::string_view page, std::size_t at) {
  while (true) {
    while (at < page.size() && space(page[at])) ++at;
    if (!page.substr(at).starts_with("<!--")) return at;
    at = past_comment(page, at + 4);
    if (at == std::string_view::npos) return at;
  }
}

/// Past the value of an attribute that starts at `at`: quoted, it ends at its closing quote
/// whatever it holds, else at white space or the tag's end. `npos` when a quote never closes.
std::size_t past_value(std::string_view page, std::size_t at) {
  if (at < page.size() && (page[at] == '"' || page[at] == '\'')) {
    const auto close = page.find(page[at], at + 1);
    return close == std::string_view::npos ? close : close + 1;
  }
  while (at < page.size() && !space(page[at]) && page[at] != '>') ++at;
  return at;
}

/// Where the start tag whose attributes begin at `at` ends, read as an HTML parser reads it: a
/// `>` inside a quoted value doesn't end it. `npos` when it never ends.
std::size_t tag_end(std::string_view page, std::size_t at) {
  while (at < page.size()) {
    const char c = page[at];
    if (c == '>') return at;
    if (space(c) || c == '/') {
      ++at;
      continue;
    }
    // An attribute's name runs to white space, a slash, the tag's end or its `=`; a quote in it
    // is part of the name.
    ++at;
    while (at < page.size() && !space(page[at]) && page[at] != '/' && page[at] != '>' &&
           page[at] != '=')
      ++at;
    while (at < page.size() && space(page[at])) ++at;
    if (at >= page.size() || page[at] != '=') continue;
    ++at;
    while (at < page.size() && space(page[at])) ++at;
    at = past_value(page, at);
  }
  return std::string_view::npos;
}

/// Past the start tag `name` at `at`, or `at` when none begins there.
std::size_t past_tag(std::string_view page, std::size_t at, std::string_view name) {
  const auto opening = text::ascii_lower(page.substr(at, name.size() + 2));
  if (!opening.starts_with(fmt::format("<{}", name)) || opening.size() < name.size() + 2) return at;
  const char after = opening[name.size() + 1];
  if (!space(after) && after != '>' && after != '/') return at;
  const auto close = tag_end(page, at + name.size() + 1);
  return close == std::string_view::npos ? at : close + 1;
}

struct Place {
  std::size_t at = 0;
  /// Whether the page's own html or head tag comes before it.
  bool opened = false;
};

/// Where the policy goes: at the start of the head, past a byte order mark, a doctype and the
/// html and head tags that may open the page, which load nothing; before anything else.
Place policy_place(std::string_view page) {
  const std::size_t start = page.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  Place place{.at = start};
  const auto at = past_comments(page, start);
  if (at == std::string_view::npos) return place;
  if (text::ascii_lower(page.substr(at, 9)) == "<!doctype") {
    const auto close = page.find('>', at);
    if (close == std::string_view::npos) return place;
    place.at = close + 1;
  }
  for (const auto name : {"html", "head"}) {
    const auto tag = past_comments(page, place.at);
    if (tag == std::string_view::npos) return place;
    const auto past = past_tag(page, tag, name);
    if (past != tag) place = {.at = past, .opened = true};
  }
  return place;
}

bool is_html(const fs::path& file) {
  const auto extension = text::ascii_lower(file.extension().string());
  return extension == ".html" || extension == ".htm";
}

}  // namespace

std::string_view frame_policy_head() { return policy_head; }

std::string with_frame_policy(std::string_view page) {
  const auto [at, opened] = policy_place(page);
  std::string placed{page};
  if (page.substr(at).starts_with(policy_head)) return placed;
  // A policy before the page's html tag does not hold in the frames' renderer, which reads the
  // page again before its browser does, so it opens the head itself; the page's own tags then add
  // nothing.
  placed.insert(at, opened ? policy_head : "<html><head>" + policy_head);
  return placed;
}

void put_frame_policy(const fs::path& folder) {
  std::error_code failure;
  for (fs::recursive_directory_iterator entry{folder, failure}, end; !failure && entry != end;
       entry.increment(failure)) {
    // A link could lead out of the take; its pages are the take's only where they lie in it.
    if (!entry->is_regular_file(failure) || entry->is_symlink(failure)) continue;
    if (!is_html(entry->path())) continue;
    const auto page = files::try_read(entry->path());
    const auto placed = page ? with_frame_policy(*page) : std::string{};
    if (page && placed == *page) continue;
    try {
      if (!page) throw std::runtime_error("it can't be read");
      files::write_whole(entry->path(), placed);
    } catch (const std::exception& error) {
      throw Failed(fmt::format("{} of the video can't be kept offline: {}",
                               entry->path().lexically_relative(folder).string(), error.what()));
    }
  }
  if (failure) throw Failed(fmt::format("The video's folder can't be read: {}", failure.message()));
}

}  // namespace reva::video::frames
