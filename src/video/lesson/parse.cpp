/*
 * Reads a lesson's markdown in one pass and sorts its lines into sections, diagrams, code blocks,
 * callouts and links. The parser carries state from line to line: the open fence, a diagram
 * waiting for its caption and whether a callout can still grow. An open fence claims a line first,
 * then a new fence or a heading, and what is left becomes section text that is searched for links
 * and callouts. `finish` has to follow the last line, as it sets the title and draws hints from
 * the completed sections.
 */
#include <algorithm>

#include "base/text.hpp"
#include "base/unicode.hpp"
#include "generation/lesson/shape.hpp"
#include "video/lesson/source.hpp"
#include "video/lesson/text.hpp"

namespace reva::video::lesson {
namespace {

constexpr std::size_t caption_chars = 100;
constexpr std::size_t shortest_link_bytes = 9;

bool is_fence(std::string_view trimmed) {
  return trimmed.size() >= 3 && (trimmed.starts_with("```") || trimmed.starts_with("~~~"));
}

// Cuts between words: whole words are kept while they fit in the limit, and the dots come on top
// of it, so a shortened caption can reach 103 characters.
std::string shortened_caption(const std::string& text) {
  if (text::char_count(text) <= caption_chars) return text;
  std::string built;
  for (const auto word : text::words(text)) {
    const auto grown = text::char_count(built) + 1 + text::char_count(word);
    if (grown > caption_chars) break;
    if (!built.empty()) built += ' ';
    built += word;
  }
  return built + "...";
}

bool ends_link(char c) {
  return c == '"' || c == '\'' || c == ')' || c == ']' || c == '>' || c == '`';
}

void collect_links(std::string_view line, std::vector<std::string>& links) {
  std::size_t from = 0;
  while (true) {
    const auto https = line.find("https://", from);
    const auto http = line.find("http://", from);
    // `npos` is the largest value, so the minimum is the nearer match, and it is `npos` only when
    // neither scheme is left in the line.
    const auto start = std::min(https, http);
    if (start == std::string_view::npos) return;
    std::size_t end = start;
    while (end < line.size()) {
      std::size_t next = end;
      // Decoding whole characters lets a space outside ASCII end a link too. The test against 128
      // keeps a wide character from being cast down to a byte that looks like a quote or bracket.
      const char32_t character = unicode::next(line, next);
      if (unicode::is_whitespace(character) ||
          (character < 128 && ends_link(static_cast<char>(character))))
        break;
      end = next;
    }
    auto link = line.substr(start, end - start);
    while (!link.empty() && std::string_view{".,:;"}.contains(link.back())) link.remove_suffix(1);
    if (link.size() >= shortest_link_bytes && std::ranges::find(links, link) == links.end()) {
      links.emplace_back(link);
    }
    // `end` is past the scheme by now, so each round moves forward even when the link was too
    // short or already listed.
    from = end;
  }
}

// The lines are views into the markdown being parsed, which must stay unchanged until the fence
// closes.
struct OpenFence {
  std::string run;
  std::string lang;
  std::vector<std::string_view> lines;
};

class Parser {
 public:
  explicit Parser(LessonSource& lesson) : lesson_(lesson) {}

  void line(std::string_view raw) {
    const auto t = text::trim(raw);
    const auto section = current_section();
    // Comes before the fence and heading branches, which return early, so that the first line with
    // text after a diagram settles its caption whatever that line is.
    take_caption(t);
    // Nothing else looks at a line inside a fence, so a "## " there opens no section and an
    // address there is not collected.
    if (fence_) return inside_fence(raw, t, section);
    if (is_fence(t)) return open_fence(raw, t);
    if (t.starts_with("## ")) {
      lesson_.sections.push_back({.title = plain(t.substr(3))});
      in_callout_ = false;
      return;
    }
    // Only the first such heading, and only before any section, gives the title. A later one is
    // treated as ordinary text.
    if (t.starts_with("# ") && !heading_title_ && lesson_.sections.empty()) {
      heading_title_ = plain(t.substr(2));
      return;
    }
    append_to_section(raw);
    collect_links(raw, lesson_.links);
    callout(t, section);
  }

  // A heading found in the markdown wins over the given title. Resource addresses go after the
  // cited links, and those already listed are skipped.
  void finish(std::string_view given_title) {
    for (auto& section : lesson_.sections) {
      if (auto hint = lesson_shape::section_hint(section.text)) {
        section.hint = std::move(hint->text);
        section.minutes = hint->minutes;
      }
    }
    for (const auto& resource : lesson_.resources) {
      if (!resource.url.empty() &&
          std::ranges::find(lesson_.links, resource.url) == lesson_.links.end()) {
        lesson_.links.push_back(resource.url);
      }
    }
    lesson_.title = heading_title_ ? *heading_title_ : plain(given_title);
  }

 private:
  std::optional<std::string> current_section() const {
    if (lesson_.sections.empty()) return std::nullopt;
    return lesson_.sections.back().title;
  }

  void append_to_section(std::string_view raw) {
    if (lesson_.sections.empty()) return;
    auto& text = lesson_.sections.back().text;
    text += raw;
    text += '\n';
  }

  // Blank lines leave the caption pending. The exchange ends the wait at the first other line,
  // even when that is a heading, quote or fence and the diagram stays without a caption. A line
  // taken as a caption is still handled as ordinary text afterwards.
  void take_caption(std::string_view t) {
    if (fence_ || t.empty() || !pending_caption_) return;
    const auto diagram = *std::exchange(pending_caption_, std::nullopt);
    if (t.starts_with('#') || t.starts_with('>') || is_fence(t)) return;
    lesson_.diagrams[diagram].caption = shortened_caption(plain(t));
  }

  void inside_fence(std::string_view raw, std::string_view t,
                    const std::optional<std::string>& section) {
    append_to_section(raw);
    const auto rest = t.substr(std::min(t.find_first_not_of("`~"), t.size()));
    // A closing line starts with the run that opened the block and has nothing but fence marks
    // after it. In a block opened with four backticks, a line of three is therefore content, and
    // so is "```cpp" in a block opened with three.
    if (!t.starts_with(fence_->run) || !text::is_blank(rest)) {
      fence_->lines.push_back(raw);
      return;
    }
    Block block{.lang = fence_->lang, .text = text::join(fence_->lines, "\n"), .section = section};
    if (fence_->lang == "mermaid") {
      lesson_.diagrams.push_back(std::move(block));
      pending_caption_ = lesson_.diagrams.size() - 1;
    } else {
      lesson_.code.push_back(std::move(block));
    }
    fence_.reset();
  }

  void open_fence(std::string_view raw, std::string_view t) {
    // A bare fence has no other character, so the minimum makes the run the whole line and the
    // language empty. "```Mermaid" gives the run "```" and the language "mermaid", in the lower
    // case that the diagram check compares with.
    const auto run_end = std::min(t.find_first_not_of(t.front()), t.size());
    fence_ = OpenFence{
        std::string{t.substr(0, run_end)}, text::ascii_lower(text::trim(t.substr(run_end))), {}};
    append_to_section(raw);
    in_callout_ = false;
  }

  // A bold label of one to three words starts a callout: "> **Key idea:** Use it" gives the label
  // "Key idea" and the text "Use it". Any other quote line with text extends the callout that is
  // open, if there is one. An empty quote line or a line that is no quote ends it.
  void callout(std::string_view t, const std::optional<std::string>& section) {
    if (!t.starts_with('>')) {
      in_callout_ = false;
      return;
    }
    const auto body = text::trim(t.substr(1));
    if (body.starts_with("**")) {
      const auto close = body.find("**", 2);
      if (close != std::string_view::npos) {
        auto label = text::trim(body.substr(2, close - 2));
        while (label.ends_with(':')) label.remove_suffix(1);
        label = text::trim(label);
        const auto count = text::words(label).size();
        if (count >= 1 && count <= 3) {
          lesson_.callouts.push_back(
              {std::string{label}, plain(text::trim(body.substr(close + 2))), section});
          in_callout_ = true;
          return;
        }
      }
    }
    if (!in_callout_) return;
    if (body.empty()) {
      in_callout_ = false;
      return;
    }
    // `in_callout_` is set only after a callout was added and none is removed, so there is a last
    // one here.
    auto& text = lesson_.callouts.back().text;
    text += ' ';
    text += plain(body);
  }

  LessonSource& lesson_;
  std::optional<std::string> heading_title_;
  std::optional<OpenFence> fence_;
  std::optional<std::size_t> pending_caption_;
  bool in_callout_ = false;
};

}  // namespace

LessonSource LessonSource::parse(std::string session_id, std::string_view title, std::string level,
                                 std::string markdown, std::vector<generator::Resource> resources) {
  LessonSource lesson{.session_id = std::move(session_id),
                      .level = std::move(level),
                      .markdown = std::move(markdown),
                      .resources = std::move(resources)};
  Parser parser{lesson};
  // Reads the lesson's own copy, since the `markdown` argument has been moved from.
  for (const auto line : text::lines(lesson.markdown)) parser.line(line);
  parser.finish(title);
  lesson.words = words_of(lesson.markdown);
  return lesson;
}

LessonSource LessonSource::from_stored(std::string session_id,
                                       const classroom::StoredEngineeringLesson& lesson) {
  return parse(std::move(session_id), lesson.title, lesson.level, lesson.markdown,
               lesson.resources);
}

}  // namespace reva::video::lesson
