/*
 * Finds the addresses in markup, stylesheets and scripts that lead out of the page, by searching
 * text rather than building a document. `remote_references` lowers the markup once and hands both
 * texts to five scanners, which search in the lowered one and cut values from the original at the
 * same offsets. Inner pages go back through `remote_references`, and inline scripts through
 * `script_references`, which judges whole string literals. Findings are appended to one shared
 * list, repeats included. `first_remote_reference` applies this to the files of a folder and ends
 * at the first finding.
 */
#include "video/frames/offline.hpp"

#include <algorithm>
#include <array>

#include "base/text.hpp"
#include "base/unicode.hpp"
#include "research/readable.hpp"

namespace reva::video::frames {
namespace {

/// The attributes through which a page, or a drawing within it, loads something.
constexpr std::array<std::string_view, 12> loading_attributes{
    "src",    "srcset",     "href",       "xlink:href", "poster", "data",
    "action", "formaction", "background", "ping",       "lowsrc", "imagesrcset"};

/// Schemes that name nothing outside the page.
constexpr std::array<std::string_view, 3> inner_schemes{"data", "blob", "about"};

// The white space of HTML and CSS, form feed included.
bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

/// The value of a hexadecimal digit, or -1.
int hex_digit(char c) {
  // Both cases are taken: 'b' and 'B' give 11.
  if (ascii::is_digit(c)) return c - '0';
  const char lower = ascii::lower(c);
  return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

/// As a browser reads an address: tabs and line breaks inside it dropped, spaces around it.
std::string as_read(std::string_view value) {
  // Without this, a line break inside "https:" would keep the scheme from being recognized.
  std::string out;
  for (const char c : value) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return std::string{text::trim(out)};
}

bool leads_outside(std::string_view url, bool escapes) {
  // Nothing to load, or a place within the same page.
  if (url.empty() || url.front() == '#') return false;
  // `escapes` says that the text may still hold character references or CSS escapes, which could
  // spell a scheme. They are not decoded here; their mere presence counts as leading outside, so
  // "a.png?x=1&y=2" is reported too.
  if (escapes && (url.contains('&') || url.contains('\\'))) return true;
  // Two slashes name a host under the page's own scheme, and browsers take a backslash for a slash
  // there.
  if (url.starts_with("//") || url.starts_with("\\\\") || url.starts_with("/\\")) return true;
  // What remains is outside only with a scheme. "img/a.png" has no colon, and in "img/a:b.png" the
  // part before it holds a slash, so both are relative.
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const auto scheme = url.substr(0, colon);
  const bool is_scheme = ascii::is_alpha(scheme.front()) && std::ranges::all_of(scheme, [](char c) {
                           return ascii::is_alnum(c) || c == '+' || c == '-' || c == '.';
                         });
  if (!is_scheme) return false;
  // "https:" or "mailto:" leads outside; "data:" doesn't, in either case of letters.
  return std::ranges::find(inner_schemes, text::ascii_lower(scheme)) == inner_schemes.end();
}

/// The value after `=` at `at`, quoted or bare.
std::string_view value_at(std::string_view text, std::size_t at) {
  while (at < text.size() && space(text[at])) ++at;
  // Nothing follows the equals sign, which reads as an empty value.
  if (at >= text.size()) return {};
  if (text[at] == '"' || text[at] == '\'') {
    const auto close = text.find(text[at], at + 1);
    // A quote that is never closed takes the rest of the text as the value.
    return text.substr(at + 1, close == std::string_view::npos ? close : close - at - 1);
  }
  auto end = at;
  while (end < text.size() && !space(text[end]) && text[end] != '>') ++end;
  return text.substr(at, end - at);
}

/// A string of a script as the script reads it, from just after its opening quote; `at` is
/// left after the closing one.
std::string script_string(std::string_view code, std::size_t& at, char quote) {
  std::string value;
  // Reads at most `count` digits and stops early at the first character that isn't one, leaving
  // `at` on it.
  const auto hex = [&](std::size_t count) {
    char32_t code_point = 0;
    std::size_t read = 0;
    while (read < count && at < code.size() && hex_digit(code[at]) >= 0) {
      code_point = code_point * 16 + static_cast<char32_t>(hex_digit(code[at]));
      ++at;
      ++read;
    }
    return code_point;
  };
  while (at < code.size() && code[at] != quote) {
    // Plain characters are copied, as is a lone backslash at the very end, which has nothing to
    // escape.
    if (code[at] != '\\' || at + 1 >= code.size()) {
      value += code[at++];
      continue;
    }
    const char escaped = code[++at];
    ++at;
    // Any escape without a case below stands for its own character: "\/" gives "/", and "\n" gives
    // the letter n, not a line break.
    char32_t code_point = static_cast<unsigned char>(escaped);
    if (escaped == 'x') {
      code_point = hex(2);
    } else if (escaped == 'u' && at < code.size() && code[at] == '{') {
      ++at;
      // The form with braces holds up to six digits, enough for every Unicode code point.
      code_point = hex(6);
      if (at < code.size() && code[at] == '}') ++at;
    } else if (escaped == 'u') {
      code_point = hex(4);
    }
    unicode::append(value, code_point);
  }
  // In an unclosed string this moves `at` one past the end, so callers must compare with `<` and
  // not with `!=`.
  ++at;
  return value;
}

/// The schemes of the servers that WebRTC reaches, written without slashes: "stun:host:port".
constexpr std::array<std::string_view, 4> ice_schemes{"stun:", "stuns:", "turn:", "turns:"};

/// Whether a script's string is an address beyond the page: one with a scheme and two slashes
/// ("https://", "ws://"), one that begins with two, or a STUN or TURN server.
bool names_a_server(std::string_view value) {
  value = text::trim(value);
  // Six characters are enough for the longest of the schemes, "stuns:" and "turns:".
  const auto lowered = text::ascii_lower(value.substr(0, 6));
  for (const auto scheme : ice_schemes) {
    // Something must follow directly, which tells "turn:host:3478" from a phrase such as "turn:
    // left".
    if (lowered.starts_with(scheme) && value.size() > scheme.size() && !space(value[scheme.size()]))
      return true;
  }
  if (value.starts_with("//") || value.starts_with("\\\\") || value.starts_with("/\\")) {
    // A script has strings such as "//" or "// note" that are no address, so a host must begin
    // right after the two slashes.
    return value.size() > 2 && !space(value[2]) && value[2] != '/';
  }
  const auto marker = value.find("://");
  return marker != std::string_view::npos && marker > 0 && leads_outside(value, false);
}

void attributes(std::string_view text, std::string_view lowered, std::vector<std::string>& found) {
  for (const auto name : loading_attributes) {
    for (auto at = lowered.find(name); at != std::string_view::npos;
         at = lowered.find(name, at + 1)) {
      // The name must start here, so the "src" in "data-src" and the "href" in "xlink:href" are
      // passed over; the latter is listed under its full name. A quote or slash may stand directly
      // before a name in loosely written markup.
      if (at == 0 || !(space(lowered[at - 1]) || lowered[at - 1] == '"' ||
                       lowered[at - 1] == '\'' || lowered[at - 1] == '/'))
        continue;
      auto after = at + name.size();
      while (after < lowered.size() && space(lowered[after])) ++after;
      // The name without an equals sign is plain text or an attribute without a value.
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

/// A CSS name read as CSS reads it: escapes such as "\72" or "\r" stand for their letters.
/// `at` is left after the name.
std::string css_name(std::string_view text, std::size_t& at) {
  // The result is in lower case, so it can be compared directly: "\75rl" and "URL" both give
  // "url".
  std::string name;
  while (at < text.size()) {
    const char c = text[at];
    if (ascii::is_alnum(c) || c == '-' || c == '_') {
      name += ascii::lower(c);
      ++at;
    } else if (c == '\\' && at + 1 < text.size() && text[at + 1] != '\n') {
      ++at;
      std::size_t digits = 0;
      char32_t code = 0;
      // A CSS escape has at most six hexadecimal digits. In "\75rl" the r ends it after two, and
      // hexadecimal 75 is u.
      while (digits < 6 && at < text.size() && hex_digit(text[at]) >= 0) {
        code = code * 16 + static_cast<char32_t>(hex_digit(text[at]));
        ++digits;
        ++at;
      }
      if (digits == 0) {
        // A backslash before anything but a hexadecimal digit stands for that character itself.
        name += ascii::lower(text[at++]);
      } else {
        // One white space after the digits belongs to the escape and is no part of the name.
        if (at < text.size() && space(text[at])) ++at;
        // Letters beyond ASCII become '?', which no function name looked for contains.
        name += code < 0x80 ? ascii::lower(static_cast<char>(code)) : '?';
      }
    } else {
      break;
    }
  }
  return name;
}

/// From just after an opening parenthesis to its closing one, nested ones included.
std::string_view inside_parentheses(std::string_view text, std::size_t open) {
  // Starts at 1 for the parenthesis already passed. Where the closing one never comes, the rest of
  // the text is returned.
  int depth = 1;
  for (auto at = open; at < text.size(); ++at) {
    if (text[at] == '(') ++depth;
    if (text[at] == ')' && --depth == 0) return text.substr(open, at - open);
  }
  return text.substr(open);
}

/// The quoted strings in CSS text, which `image-set()` and its kin load as images.
std::vector<std::string_view> css_strings(std::string_view text) {
  std::vector<std::string_view> strings;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '"' && text[at] != '\'') continue;
    const auto close = text.find(text[at], at + 1);
    strings.push_back(
        text.substr(at + 1, close == std::string_view::npos ? close : close - at - 1));
    // An unclosed string has taken the rest of the text, so nothing can follow it.
    if (close == std::string_view::npos) break;
    // Resumes after the closing quote, so that it isn't read as the opening of another string.
    at = close;
  }
  return strings;
}

void style_urls(std::string_view text, std::string_view lowered, std::vector<std::string>& found) {
  // Tests what the browser would read, but passes `escapes` as true, since the value itself hasn't
  // been decoded.
  const auto add = [&found](std::string_view value) {
    auto url = as_read(value);
    if (leads_outside(url, true)) found.push_back(std::move(url));
  };
  // Every CSS function that loads what it names, however its name is escaped.
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const bool starts = ascii::is_alpha(c) || c == '-' || c == '_' || c == '\\';
    // Only the start of a name is of interest: "myurl(" is read once as "myurl" and not again from
    // its u.
    if (!starts || (at > 0 && (ascii::is_alnum(text[at - 1]) || text[at - 1] == '-' ||
                               text[at - 1] == '_' || text[at - 1] == '\\')))
      continue;
    auto after = at;
    const auto name = css_name(text, after);
    if (after >= text.size() || text[after] != '(' || name.empty()) {
      // Goes to the last character of the name, and the loop steps past it. The larger of the two
      // keeps `at` from moving back when no name was read, as with a backslash before a line
      // break.
      at = std::max(at, after == 0 ? 0 : after - 1);
      continue;
    }
    const auto inside = inside_parentheses(text, after + 1);
    if (name == "url" || name == "src") {
      // An address ends at the first closing parenthesis, whatever the nesting, so the shorter of
      // the two lengths is used; where none is found, that is the rest of the text.
      auto value = text::trim(
          text.substr(after + 1, std::min(inside.size(), text.substr(after + 1).find(')'))));
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
          value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
      }
      add(value);
    } else if (name == "image-set" || name == "-webkit-image-set" || name == "cross-fade" ||
               name == "image") {
      // The strings may include a type such as "image/png", which reads as a relative address and
      // isn't reported.
      for (const auto string : css_strings(inside)) add(string);
    }
    // Continues at the parenthesis and not behind the arguments, so that a `url()` nested in
    // `image-set()` is read in its turn.
    at = after;
  }
  for (auto at = lowered.find("@import"); at != std::string_view::npos;
       at = lowered.find("@import", at + 1)) {
    const auto rest = text::trim_start(text.substr(at + 7));
    // Only the form with a bare string is left to do here; `@import url(...)` was found by the
    // loop above.
    if (rest.empty() || (rest.front() != '"' && rest.front() != '\'')) continue;
    const auto close = rest.find(rest.front(), 1);
    add(rest.substr(1, close == std::string_view::npos ? close : close - 1));
  }
}

/// Where a `<meta http-equiv="refresh">` sends the page.
void refreshes(std::string_view text, std::string_view lowered, std::vector<std::string>& found) {
  for (auto at = lowered.find("<meta"); at != std::string_view::npos;
       at = lowered.find("<meta", at + 1)) {
    // A tag without its ">" runs to the end of the text.
    const auto tag = lowered.substr(at, lowered.find('>', at) - at);
    if (!tag.contains("refresh")) continue;
    const auto content = tag.find("content");
    // Seven is the length of "content". Where that isn't found, `equals` stays `npos`, which the
    // size check below rejects.
    auto equals = content == std::string_view::npos ? content : content + 7;
    while (equals < tag.size() && space(tag[equals])) ++equals;
    if (equals >= tag.size() || tag[equals] != '=') continue;
    const auto value = value_at(text.substr(at, tag.size()), equals + 1);
    const auto lowered_value = text::ascii_lower(value);
    auto named = lowered_value.find("url");
    if (named == std::string::npos) continue;
    named += 3;
    while (named < value.size() && space(value[named])) ++named;
    if (named >= value.size() || value[named] != '=') continue;
    auto url = text::trim(value.substr(named + 1));
    // The address may have quotes of its own inside the attribute's.
    if (!url.empty() && (url.front() == '"' || url.front() == '\'')) {
      const auto close = url.find(url.front(), 1);
      url = url.substr(1, close == std::string_view::npos ? close : close - 1);
    }
    auto read = as_read(url);
    if (leads_outside(read, true)) found.push_back(std::move(read));
  }
}

/// An `<iframe srcdoc>` is a page of its own, written with character references.
void inner_pages(std::string_view text, std::string_view lowered, std::vector<std::string>& found) {
  for (auto at = lowered.find("srcdoc"); at != std::string_view::npos;
       at = lowered.find("srcdoc", at + 1)) {
    auto after = at + 6;
    while (after < lowered.size() && space(lowered[after])) ++after;
    if (after >= lowered.size() || lowered[after] != '=') continue;
    // Decoding turns "&lt;img" back into "<img" before the text is scanned as markup. Since it
    // goes through the whole scan again, a page within that page is read as well.
    for (auto& url : remote_references(research::decode_entities(value_at(text, after + 1)))) {
      found.push_back(std::move(url));
    }
  }
}

/// What the scripts within the markup name.
void inline_scripts(std::string_view text, std::string_view lowered,
                    std::vector<std::string>& found) {
  for (auto at = lowered.find("<script"); at != std::string_view::npos;
       at = lowered.find("<script", at + 1)) {
    const auto open = lowered.find('>', at);
    if (open == std::string_view::npos) break;
    // The first closing tag ends the script, even within one of its strings; without one, the
    // script runs to the end of the text.
    const auto close = lowered.find("</script", open);
    for (auto& url : script_references(
             text.substr(open + 1, close == std::string_view::npos ? close : close - open - 1))) {
      found.push_back(std::move(url));
    }
  }
}

bool is_page(const fs::path& file) {
  const auto extension = text::ascii_lower(file.extension().string());
  // Stylesheets and drawings go through the same scanners as pages.
  return extension == ".html" || extension == ".htm" || extension == ".css" || extension == ".svg";
}

bool is_script(const fs::path& file) {
  const auto extension = text::ascii_lower(file.extension().string());
  return extension == ".js" || extension == ".mjs";
}

}  // namespace

std::vector<std::string> remote_references(std::string_view markup) {
  // Lowering must keep the length, since the scanners use offsets found here on `markup` itself.
  const auto lowered = text::ascii_lower(markup);
  std::vector<std::string> found;
  // The scanners' order sets the order of the result: addresses in attributes come first, wherever
  // they stand in the text.
  attributes(markup, lowered, found);
  style_urls(markup, lowered, found);
  refreshes(markup, lowered, found);
  inner_pages(markup, lowered, found);
  inline_scripts(markup, lowered, found);
  return found;
}

std::vector<std::string> script_references(std::string_view code) {
  std::vector<std::string> found;
  for (std::size_t at = 0; at < code.size();) {
    const char c = code[at];
    if (code.substr(at).starts_with("//")) {
      at = code.find('\n', at);
    } else if (code.substr(at).starts_with("/*")) {
      at = code.find("*/", at + 2);
      if (at != std::string_view::npos) at += 2;
    } else if (c == '"' || c == '\'' || c == '`') {
      ++at;
      auto value = script_string(code, at, c);
      if (names_a_server(value)) found.push_back(std::string{text::trim(value)});
      // `script_string` has already moved `at` behind the closing quote.
      continue;
    } else {
      ++at;
    }
    if (at == std::string_view::npos) break;
  }
  return found;
}

std::optional<RemoteReference> first_remote_reference(const fs::path& folder) {
  std::error_code failure;
  // The walk's order is up to the file system, so which finding comes first may differ between
  // machines.
  for (fs::recursive_directory_iterator entry{folder, failure}, end; !failure && entry != end;
       entry.increment(failure)) {
    const bool script = is_script(entry->path());
    if (!entry->is_regular_file(failure) || !(script || is_page(entry->path()))) continue;
    const auto bytes = files::try_read(entry->path());
    if (!bytes) continue;
    // Script files are judged by their string literals alone; the markup scanners are not run on
    // them.
    auto found = script ? script_references(*bytes) : remote_references(*bytes);
    if (!found.empty()) return RemoteReference{entry->path(), std::move(found.front())};
  }
  return std::nullopt;
}

}  // namespace reva::video::frames
