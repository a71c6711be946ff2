/*
 * Reduces HTML, Markdown or plain text to a title and lines of prose by searching for substrings.
 * For HTML the title is read from the untouched page, because the clean-up removes header elements
 * and any heading inside them. The text then comes from the main or article element if it is long
 * enough, else from the whole page. Tags are stripped before entities are decoded; the other way
 * round, a decoded "&lt;" would be taken for the start of a tag.
 */
#include "research/readable.hpp"

#include <algorithm>
#include <cstdint>
#include <map>

#include <fmt/core.h>

#include "base/lists.hpp"
#include "base/text.hpp"

namespace reva::research {
namespace {

constexpr auto npos = std::string_view::npos;
constexpr std::size_t most_words_of_a_mere_teaser = 200;
constexpr std::size_t fewest_words_of_a_line = 3;
constexpr std::size_t longest_reference_chars = 12;

/// The place after the next `mark`, or the end of the text.
std::size_t after(std::string_view text, std::string_view mark, std::size_t from) {
  const auto found = text.find(mark, from);
  return found == npos ? text.size() : found + mark.size();
}

// Searches the lowered copy but cuts from the original, which works because both have the same
// offsets. An element that is never closed takes the rest of the page with it.
std::string without_elements(std::string_view html, std::string_view tag) {
  const auto lowered = text::ascii_lower(html);
  const auto opening = fmt::format("<{}", tag);
  const auto closing = fmt::format("</{}>", tag);
  std::string kept;
  std::size_t at = 0;
  for (std::size_t start; (start = lowered.find(opening, at)) != npos;) {
    const std::size_t name_end = start + opening.size();
    // For the tag "form", "<formula>" also matches the opening. It is copied up to the end of the
    // matched name, and the search goes on from there.
    const bool is_another_tag = name_end < html.size() && ascii::is_alnum(html[name_end]);
    kept += html.substr(at, (is_another_tag ? name_end : start) - at);
    at = is_another_tag ? name_end : after(lowered, closing, start);
  }
  return kept.append(html.substr(at));
}

std::string without_comments(std::string_view html) {
  std::string kept;
  std::size_t at = 0;
  // A space takes the comment's place, so the words on either side do not run together. An
  // unclosed comment drops the rest.
  for (std::size_t start; (start = html.find("<!--", at)) != npos; at = after(html, "-->", start)) {
    kept.append(html.substr(at, start - at)).append(" ");
  }
  return kept.append(html.substr(at));
}

std::string without_furniture(std::string_view html) {
  std::string page{html};
  for (const auto* tag : {"script", "style", "noscript", "svg", "nav", "header", "footer", "aside",
                          "form", "template", "iframe", "button"}) {
    // Scripts go before comments, so an unclosed "<!--" inside a script cannot swallow the page
    // behind it.
    page = without_elements(page, tag);
  }
  return without_comments(page);
}

bool breaks_the_line(std::string_view tag) {
  // Closing tags break the line as well: "/p" is read as "p", and "br/" ends at its slash as "br".
  // For a tag of nothing but slashes the minimum keeps the removal within the text.
  tag.remove_prefix(std::min(tag.find_first_not_of('/'), tag.size()));
  return lists::one_of(text::ascii_lower(tag.substr(0, tag.find_first_of("\t\n /"))),
                       {"p", "br", "li", "tr", "h1", "h2", "h3", "h4", "h5", "h6", "div", "pre",
                        "section", "article"});
}

std::optional<char32_t> referenced_character(std::string_view name) {
  static const std::map<std::string_view, char32_t> named{
      {"lt", U'<'},   {"gt", U'>'},    {"amp", U'&'},   {"quot", U'"'},  {"apos", U'\''},
      {"nbsp", U' '}, {"ndash", U'–'}, {"mdash", U'—'}, {"hellip", U'…'}};
  if (const auto known = named.find(name); known != named.end()) return known->second;

  // Only decimal references are read. "#x27" gives nothing, so the caller leaves it in the text as
  // it stands.
  const auto digits = text::strip_prefix(name, "#");
  if (!digits || digits->empty() || !std::ranges::all_of(*digits, ascii::is_digit)) {
    return std::nullopt;
  }
  // As a browser reads it: no character that a text may not hold, so no NUL in a prompt.
  const auto number = text::parse<std::uint32_t>(*digits);
  // Zero, surrogates and numbers beyond Unicode become the replacement character: "#55296" is
  // 0xD800, the first surrogate.
  const bool is_character =
      number && *number != 0 && *number <= 0x10FFFF && (*number < 0xD800 || *number > 0xDFFF);
  return is_character ? *number : unicode::replacement;
}

}  // namespace

Readable extract_readable(std::string_view html) {
  auto title = inner_text_of(html, "title").or_else([&] { return inner_text_of(html, "h1"); });
  const auto page = without_furniture(html);
  for (const auto* tag : {"main", "article"}) {
    const auto content = inner_text_of(page, tag);
    // Exactly 200 words still count as a teaser, and the search moves on to the article and then
    // to the whole page.
    if (content && text::word_count(*content) > most_words_of_a_mere_teaser) {
      return {std::move(title), normalize_prose(*content)};
    }
  }
  // Here the line breaks of block tags survive until `normalize_prose`, which can thus drop menu
  // entries of one or two words. The text of an element above is already a single line.
  return {std::move(title), normalize_prose(decode_entities(strip_tags(page)))};
}

Readable read_plain(std::string_view body) {
  Readable page{.text = normalize_prose(body)};
  for (const auto line : text::lines(body)) {
    // Takes the first top-level heading only: "# Guide" gives "Guide", while "## Usage" does not
    // match.
    page.title = text::strip_prefix(text::trim(line), "# ").transform(text::trimmed);
    if (page.title) break;
  }
  return page;
}

std::optional<std::string> inner_text_of(std::string_view html, std::string_view tag) {
  const auto lowered = text::ascii_lower(html);
  // Without such a tag the inner search starts at npos, so `after` gives the end of the text, no
  // closing tag is found there, and the result is empty.
  const auto start = after(lowered, ">", lowered.find(fmt::format("<{}", tag)));
  const auto end = lowered.find(fmt::format("</{}>", tag), start);
  if (end == npos) return std::nullopt;
  // Blank text counts as none, which lets an empty title fall back to the heading.
  return text::non_blank(
      text::collapse_whitespace(decode_entities(strip_tags(html.substr(start, end - start)))));
}

std::string strip_tags(std::string_view html) {
  std::string stripped;
  // "<p>Hi</p>" becomes "Hi" between two line feeds. A "<" with no ">" after it ends the loop and
  // stays in the text with all that follows.
  while (const auto opened = text::split_once(html, "<")) {
    const auto closed = text::split_once(opened->second, ">");
    if (!closed) break;
    stripped.append(opened->first).push_back(breaks_the_line(closed->first) ? '\n' : ' ');
    html = closed->second;
  }
  return stripped.append(html);
}

std::string decode_entities(std::string_view text) {
  std::string decoded;
  while (const auto found = text::split_once(text, "&")) {
    decoded += found->first;
    text = found->second;
    // The limit counts the "&" already consumed, hence the minus one. It also keeps a text full of
    // ampersands from being searched to its end for each of them.
    const auto end = text::first_chars(text, longest_reference_chars - 1).find(';');
    const auto character = end == npos ? std::nullopt : referenced_character(text.substr(0, end));
    // An unknown reference keeps its "&" and is read on as text, so "AT&T" is unchanged. Decoded
    // characters are not scanned again: "&amp;lt;" gives "&lt;".
    unicode::append(decoded, character.value_or(U'&'));
    if (character) text.remove_prefix(end + 1);
  }
  return decoded.append(text);
}

std::string normalize_prose(std::string_view text) {
  std::vector<std::string> kept;
  for (const auto line : text::lines(text)) {
    const auto words = text::words(line);
    if (words.size() >= fewest_words_of_a_line) kept.push_back(text::join(words, " "));
  }
  return text::join(kept, "\n");
}

}  // namespace reva::research
