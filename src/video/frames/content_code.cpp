// The code frame: the lines of a lesson's code, cut to fit, its comments picked out.

#include <fmt/core.h>

#include "base/text.hpp"
#include "video/frames/content.hpp"
#include "video/frames/content_parts.hpp"

namespace reva::video::frames {

using namespace drafting;

namespace {

// The language must match exactly, in lower case. An empty marker turns off comment marking in
// code_content.
std::string_view comment_marker(std::string_view language) {
  for (const auto* hash :
       {"sh", "py", "zsh", "yml", "bash", "yaml", "toml", "shell", "python", "console"}) {
    if (language == hash) return "#";
  }
  for (const auto* slashes : {"c", "js", "ts", "go", "rs", "cpp", "rust", "java", "swift", "scala",
                              "csharp", "kotlin", "javascript", "typescript"}) {
    if (language == slashes) return "//";
  }
  return {};
}

// Walks the line remembering the open quote, so a marker inside a string is passed over, and
// accepts a marker only at the start or after a blank. In x = "#1" # one, the first # stays code
// and the second starts the comment. The parts are escaped separately so that the span's own tags
// survive.
std::string code_content(std::string_view line, std::string_view marker) {
  if (!marker.empty()) {
    char quote = 0;
    for (std::size_t at = 0; at < line.size(); ++at) {
      const char c = line[at];
      if (quote) {
        if (c == quote) quote = 0;
        continue;
      }
      if (c == '"' || c == '\'') {
        quote = c;
        continue;
      }
      if (line.substr(at).starts_with(marker) &&
          (at == 0 || text::is_blank(line.substr(at - 1, 1)))) {
        return esc(line.substr(0, at)) + "<span class=\"vf-cm\">" + esc(line.substr(at)) +
               "</span>";
      }
    }
  }
  return esc(line);
}

// The ellipsis takes one of the columns: abcdefgh at 5 becomes abcd and the ellipsis. cols must be
// at least 1, or cols - 1 wraps round; Draft::code passes 8 or more.
std::string cut_to(const std::string& line, std::size_t cols) {
  if (text::char_count(line) <= cols) return line;
  return std::string(text::trim_end(text::first_chars(line, cols - 1))) + "\u2026";
}

}  // namespace

Slots Draft::code() const {
  const lesson::Block* block = nullptr;
  for (const auto* line : lines) {
    // The first line that refers to code decides, even when its index finds no block; the frame
    // then has no code lines.
    if (part(line->visual.ref, "code")) {
      block = named(context.lesson.code, line->visual.ref, "code");
      break;
    }
  }
  const std::string language = block && !block->lang.empty() ? block->lang : "text";
  std::vector<std::string> all;
  const auto body = block ? text::trim_end(block->text) : std::string_view{};
  if (!body.empty()) {
    for (auto line : text::split(body, "\n")) {
      if (line.ends_with('\r')) line.remove_suffix(1);
      all.emplace_back(line);
    }
  }
  std::size_t start = 0;
  while (start < all.size() && text::is_blank(all[start])) ++start;
  if (start == all.size()) start = 0;
  std::vector<std::string> shown_lines;
  for (std::size_t i = start; i < all.size() && shown_lines.size() < 10; ++i) {
    shown_lines.push_back(std::string(text::trim_end(text::replace_all(all[i], "\t", "    "))));
  }
  // Skipped leading blanks don't count as hidden: of 14 lines with 2 blank ones in front, 10 are
  // shown and 2 are reported.
  const auto hidden =
      all.size() > start + shown_lines.size() ? all.size() - (start + shown_lines.size()) : 0;
  std::size_t longest = 0;
  for (const auto& line : shown_lines) longest = std::max(longest, text::char_count(line));
  const auto block_labels = labels();
  // The narrower side layout is used only while the longest line is under 49 characters, measured
  // before any cutting.
  const std::string layout = block_labels.empty()                  ? "solo"
                             : shown_lines.empty() || longest < 49 ? "side"
                                                                   : "wide";
  const double width = layout == "side" ? 1036 : 1612;
  const double height = (hidden > 0 ? 552 : 592) - (layout == "wide" ? 150 : 0);
  const double rows = static_cast<double>(std::max<std::size_t>(shown_lines.size(), 1));
  const double em = (static_cast<double>(std::max<std::size_t>(longest, 1)) + 4.4) * 0.6;
  // Takes the largest whole size at which both the rows and the longest line fit, held between 18
  // and 34. Beside labels, 5 rows of up to 48 characters allow 592 / 7.75 = 76.4 by height and
  // 1036 / 31.44 = 32.95 by width, so the size is 32.
  const auto size = static_cast<int>(
      std::floor(std::clamp(std::min(height / (rows * 1.55), width / em), 18.0, 34.0)));
  // The lower limit of 18 can leave a line too wide, so the columns are worked out from the final
  // size: 200 characters in the wide layout would need 13.1, get 18 and are cut to 144 columns.
  const auto cols =
      std::max<std::size_t>(static_cast<std::size_t>(std::floor(width / (size * 0.6) - 4.4)), 8);
  std::string out;
  const auto marker = comment_marker(language);
  for (std::size_t n = 0; n < shown_lines.size(); ++n) {
    // Cutting comes before escaping and marking; the other way round it could split an entity or a
    // tag.
    out += fmt::format(
        R"(<div class="vf-code-line"><span class="vf-ln">{}</span><code>{}</code></div>)", n + 1,
        code_content(cut_to(shown_lines[n], cols), marker));
  }
  return {{"layout", layout},
          {"size", std::to_string(size)},
          {"language", esc(clipped(language, 20))},
          {"place", block && block->section ? esc(clipped(*block->section, 48)) : ""},
          {"lines", out},
          {"more", hidden > 0 ? fmt::format(R"(<p class="vf-more">{} more {} in the lesson</p>)",
                                            hidden, hidden == 1 ? "line" : "lines")
                              : ""},
          {"labels", block_labels}};
}

}  // namespace reva::video::frames
