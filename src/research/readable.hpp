#pragma once

#include <optional>
#include <string>
#include <string_view>

/// From a page to prose that a prompt can quote. These are plain scans, not an HTML parser, and
/// take linear time whatever the page holds.
namespace reva::research {

struct Readable {
  std::optional<std::string> title;
  std::string text;
};

Readable extract_readable(std::string_view html);
/// The same for Markdown or plain text.
Readable read_plain(std::string_view body);

/// The text of the first such element, on one line.
std::optional<std::string> inner_text_of(std::string_view html, std::string_view tag);
/// Block tags become line feeds, all others spaces.
std::string strip_tags(std::string_view html);
std::string decode_entities(std::string_view text);
/// The lines of three words or more, with their white space collapsed.
std::string normalize_prose(std::string_view text);

}  // namespace reva::research
