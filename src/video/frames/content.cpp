#include "video/frames/content.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "base/error.hpp"
#include "base/text.hpp"
#include "base/unicode.hpp"

namespace reva::video::frames {

std::string two_digits(std::uint64_t number) { return fmt::format("{:02}", number); }

namespace {

std::string words_of(const script::Line& line) { return esc(text::trim(line.on_screen)); }

std::optional<std::string> section_of(const script::Line& line) {
  if (!line.source.section || text::is_blank(*line.source.section)) return std::nullopt;
  return text::trimmed(*line.source.section);
}

std::string size_class(std::size_t shown, std::size_t low, std::size_t high) {
  return "n" + std::to_string(std::clamp(shown, low, high));
}

std::string ink_of(std::string_view label) {
  const auto word = text::lower(text::trim(label));
  for (const auto* violet : {"choice", "decision", "tradeoff", "trade-off"}) {
    if (word == violet) return "violet";
  }
  for (const auto* red : {"warning", "pitfall", "careful", "caution", "watch out"}) {
    if (word == red) return "red";
  }
  for (const auto* teal : {"try it", "example", "exercise", "experiment"}) {
    if (word == teal) return "teal";
  }
  return "amber";
}

template <class Parts>
const typename Parts::value_type* named(const Parts& parts, const std::optional<std::string>& ref,
                                        std::string_view kind) {
  const auto at = part(ref, kind);
  return at && *at < parts.size() ? &parts[*at] : nullptr;
}

}  // namespace

Draft::Draft(const FrameContext& context, std::size_t index) : context(context), index(index) {
  const auto& frames = context.plan.storyboard.frames;
  if (index >= frames.size()) throw Refusal("That frame isn't in the storyboard.");
  const auto& frame = frames[index];
  frame_id = frame.id;
  template_ = frame.template_;
  for (const auto& time : context.times) {
    if (time.id == frame.id) {
      this->time = &time;
      break;
    }
  }
  if (!time) throw Refusal("Frame {} has no time yet.", frame.id);
  for (const auto& id : frame.line_ids) {
    const auto& all = context.plan.script.lines;
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&](const script::Line& line) { return line.id == id; });
    if (found != all.end()) lines.push_back(&*found);
  }
  if (!lines.empty()) {
    const auto& chapters = context.plan.script.chapters;
    for (std::size_t i = 0; i < chapters.size(); ++i) {
      if (chapters[i].id == lines.front()->chapter) {
        chapter_no = i + 1;
        chapter_title = chapters[i].title;
        break;
      }
    }
  }
}

std::vector<Draft::Shown> Draft::shown() const {
  std::vector<Shown> out;
  for (const auto* line : lines) {
    if (text::is_blank(line->on_screen)) continue;
    double cue = 0;
    for (const auto& at : time->lines) {
      if (at.id == line->id) {
        cue = millis(at.cue - time->start);
        break;
      }
    }
    out.push_back({line, cue});
  }
  return out;
}

std::string Draft::element_id(const script::Line& line) const { return frame_id + "-" + line.id; }

Kicker Draft::kicker(const script::Line& line) const {
  if (const auto* callout = named(context.lesson.callouts, line.visual.ref, "callout")) {
    return {callout->label, ink_of(callout->label), section_of(line)};
  }
  using enum script::SourceKind;
  switch (line.source.kind) {
    case Primary: {
      std::optional<std::string> detail;
      if (line.source.url && !host(*line.source.url).empty())
        detail = std::string(host(*line.source.url));
      return {"Primary source", "teal", detail};
    }
    case Analogy: return {"An analogy", "violet", std::nullopt};
    case Simplified: return {"Simplified", "plain", section_of(line)};
    case Lesson: break;
  }
  return {"From the lesson", "plain", section_of(line)};
}

std::string Draft::labels() const {
  const auto lines = shown();
  if (lines.empty()) return {};
  std::string out = "<div class=\"vf-labels\">";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto num =
        lines.size() > 1 ? "<span class=\"vf-num\">" + two_digits(i + 1) + "</span>" : "";
    out += fmt::format(
        R"(<div id="{}" class="vf-label vf-in vf-cue" style="--at: {}s">{}<p>{}</p></div>)",
        element_id(*lines[i].line), secs(lines[i].cue), num, words_of(*lines[i].line));
  }
  return out + "</div>";
}

Slots Draft::slots(const Plates& plates) const {
  using enum script::Template;
  switch (template_) {
    case Title: return title();
    case Chapter: return chapter();
    case Card: return card();
    case Quote: return quote();
    case List: return list();
    case Diagram: return diagram(plates);
    case Code: return code();
  }
  return {};
}

Slots Draft::title() const {
  std::string hooks;
  for (const auto& [line, cue] : shown()) {
    hooks += fmt::format(
        R"(<span id="{}" class="vf-hook vf-in vf-cue" style="--at: {}s"><span class="vf-led"></span>{}</span>)",
        element_id(*line), secs(cue), words_of(*line));
  }
  const auto whole =
      static_cast<std::int64_t>(std::max(0.0, std::round(composition_seconds(context.times))));
  std::string outline;
  const auto& chapters = context.plan.script.chapters;
  for (std::size_t i = 1; i <= chapters.size(); ++i) {
    const char* state = i == chapter_no  ? R"( class="vf-now")"
                        : i < chapter_no ? R"( class="vf-done")"
                                         : "";
    outline += fmt::format(R"(<li{}><span class="vf-num">{}</span><span>{}</span></li>)", state,
                           two_digits(i), esc(clipped(chapters[i - 1].title, 40)));
  }
  return {{"kicker", "Vellacord Reva \u00b7 lesson recap"},
          {"title", esc(context.plan.script.title)},
          {"hooks", hooks},
          {"clock", fmt::format("{}:{:02}", whole / 60, whole % 60)},
          {"outline", outline}};
}

Slots Draft::chapter() const {
  const auto& chapters = context.plan.script.chapters;
  std::string list;
  for (std::size_t i = 1; i <= chapters.size(); ++i) {
    list += fmt::format(
        R"(<li class="vf-in{}" style="--at: {}s"><span class="vf-num">{}</span><span>{}</span></li>)",
        i == chapter_no ? " vf-now" : "", secs(0.5 + 0.1 * static_cast<double>(i - 1)),
        two_digits(i), esc(clipped(chapters[i - 1].title, 40)));
  }
  return {{"numeral", two_digits(chapter_no)},
          {"kicker", fmt::format("Chapter {} of {}", chapter_no, chapters.size())},
          {"title", esc(chapter_title)},
          {"chapters", list}};
}

Slots Draft::card() const {
  const auto lines = shown();
  std::string statements;
  if (lines.empty()) {
    statements = fmt::format(
        R"(<div class="vf-slot"><div class="vf-statement"><p class="vf-meta vf-ink-plain vf-fade" style="--at: 0.2s"><span class="vf-led"></span><span>Chapter {}</span></p><p class="vf-say vf-in" style="--at: 0.3s">{}</p></div></div>)",
        two_digits(chapter_no), esc(chapter_title));
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto c = secs(lines[i].cue);
    const bool first = i == 0;
    const bool later = i + 1 < lines.size();
    const auto k = kicker(*lines[i].line);
    const auto aside =
        k.detail ? R"(<span class="vf-sec">· )" + esc(clipped(*k.detail, 40)) + "</span>" : "";
    const auto meta = fmt::format(
        R"(<p class="vf-meta vf-ink-{} vf-fade{}" style="--at: {}s"><span class="vf-led"></span><span>{}</span>{}</p>)",
        k.ink, first ? "" : " vf-cue", first ? "0.2" : c, esc(clipped(k.text, 28)), aside);
    statements += fmt::format(
        R"(<div class="{}"{}><div class="vf-statement{}"{}>{}<p id="{}" class="vf-say vf-in vf-cue" style="--at: {}s">{}</p></div></div>)",
        first ? "vf-slot" : "vf-slot vf-opening",
        first ? "" : fmt::format(R"( style="--at: {}s" data-layout-allow-overflow)", c),
        later ? " vf-recede" : "",
        later ? fmt::format(R"( style="--dim: {}s")", secs(lines[i + 1].cue)) : "", meta,
        element_id(*lines[i].line), c, words_of(*lines[i].line));
  }
  return {{"size", size_class(lines.size(), 1, 5)}, {"statements", statements}};
}

Slots Draft::quote() const {
  const auto lines = shown();
  std::string quotes;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool later = i + 1 < lines.size();
    quotes += fmt::format(
        R"(<blockquote id="{}" class="vf-said vf-in vf-cue{}" style="--at: {}s{}">{}</blockquote>)",
        element_id(*lines[i].line), later ? " vf-recede" : "", secs(lines[i].cue),
        later ? "; --dim: " + secs(lines[i + 1].cue) + "s" : "", words_of(*lines[i].line));
  }
  std::string source;
  for (const auto* line : this->lines) {
    if (!part(line->visual.ref, "resource")) continue;
    if (const auto* resource = named(context.lesson.resources, line->visual.ref, "resource")) {
      source = fmt::format(
          R"(<p class="vf-source vf-fade vf-cue" style="--at: {}s"><span class="vf-led"></span>{} · {}</p>)",
          lines.empty() ? "0.3" : secs(lines.front().cue), esc(clipped(resource->title, 64)),
          esc(host(resource->url)));
    }
    break;
  }
  return {{"size", size_class(lines.size(), 1, 5)}, {"quotes", quotes}, {"source", source}};
}

Slots Draft::list() const {
  const auto lines = shown();
  std::optional<std::string> label;
  for (const auto* line : this->lines) {
    if (const auto* callout = named(context.lesson.callouts, line->visual.ref, "callout")) {
      label = callout->label;
      break;
    }
  }
  if (!label && !lines.empty()) {
    const auto first = kicker(*lines.front().line).text;
    const bool same = std::all_of(lines.begin(), lines.end(), [&](const Shown& shown) {
      return kicker(*shown.line).text == first;
    });
    if (same) label = first;
  }
  std::string heading = chapter_title;
  for (const auto* line : this->lines) {
    if (const auto section = section_of(*line)) {
      heading = *section;
      break;
    }
  }
  std::string items;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    items += fmt::format(
        R"(<li id="{}" class="vf-tile vf-in vf-cue" style="--at: {}s"><span class="vf-num">{}</span><p>{}</p></li>)",
        element_id(*lines[i].line), secs(lines[i].cue), two_digits(i + 1),
        words_of(*lines[i].line));
  }
  return {{"kicker", esc(clipped(label.value_or("From the lesson"), 40))},
          {"heading", esc(heading)},
          {"size", size_class(lines.size(), 2, 4)},
          {"items", items}};
}

namespace {

/// The SVG's opening tag without its namespace attributes, ready for a page.
std::string embedded(std::string_view svg) {
  const auto head_end = svg.find('>');
  std::string head(svg.substr(0, head_end));
  for (auto at = head.find(" xmlns"); at != std::string::npos; at = head.find(" xmlns", at)) {
    const auto open = head.find('"', at);
    const auto close = open == std::string::npos ? std::string::npos : head.find('"', open + 1);
    if (close == std::string::npos) {
      head.erase(at);
      break;
    }
    head.erase(at, close + 1 - at);
  }
  return plate_svg(head + std::string(head_end == std::string_view::npos ? std::string_view{}
                                                                         : svg.substr(head_end)));
}

}  // namespace

Slots Draft::diagram(const Plates& plates) const {
  std::size_t figure = 1;
  const lesson::Block* diagram = nullptr;
  for (const auto* line : lines) {
    if (const auto at = part(line->visual.ref, "diagram")) {
      figure = *at + 1;
      diagram = *at < context.lesson.diagrams.size() ? &context.lesson.diagrams[*at] : nullptr;
      break;
    }
  }
  const auto block = labels();
  const auto plate = plates.find(frame_id);
  std::string layout = "solo";
  if (!block.empty()) {
    layout = "side";
    if (plate != plates.end()) {
      const double w = plate->second.width;
      const double h = plate->second.height;
      layout = w > 0 && h > 0 && std::min(1032 / w, 588 / h) > std::min(1604 / w, 406 / h) ? "side"
                                                                                           : "wide";
    }
  }
  std::string drawing = "<pre></pre>";
  if (plate != plates.end()) {
    drawing = embedded(plate->second.svg);
  } else if (diagram) {
    drawing = "<pre>" + esc(diagram->text) + "</pre>";
  }
  const auto name = diagram && diagram->caption && !text::is_blank(*diagram->caption)
                        ? esc(*diagram->caption)
                        : fmt::format("Diagram {}", figure);
  return {{"layout", layout},
          {"figure", fmt::format("Fig {}", figure)},
          {"name", name},
          {"place", diagram && diagram->section ? esc(clipped(*diagram->section, 48)) : ""},
          {"drawing", drawing},
          {"labels", block}};
}

namespace {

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

std::string cut_to(const std::string& line, std::size_t cols) {
  if (text::char_count(line) <= cols) return line;
  return std::string(text::trim_end(text::first_chars(line, cols - 1))) + "\u2026";
}

}  // namespace

Slots Draft::code() const {
  const lesson::Block* block = nullptr;
  for (const auto* line : lines) {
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
  const auto hidden =
      all.size() > start + shown_lines.size() ? all.size() - (start + shown_lines.size()) : 0;
  std::size_t longest = 0;
  for (const auto& line : shown_lines) longest = std::max(longest, text::char_count(line));
  const auto block_labels = labels();
  const std::string layout = block_labels.empty()                  ? "solo"
                             : shown_lines.empty() || longest < 49 ? "side"
                                                                   : "wide";
  const double width = layout == "side" ? 1036 : 1612;
  const double height = (hidden > 0 ? 552 : 592) - (layout == "wide" ? 150 : 0);
  const double rows = static_cast<double>(std::max<std::size_t>(shown_lines.size(), 1));
  const double em = (static_cast<double>(std::max<std::size_t>(longest, 1)) + 4.4) * 0.6;
  const auto size = static_cast<int>(
      std::floor(std::clamp(std::min(height / (rows * 1.55), width / em), 18.0, 34.0)));
  const auto cols =
      std::max<std::size_t>(static_cast<std::size_t>(std::floor(width / (size * 0.6) - 4.4)), 8);
  std::string out;
  const auto marker = comment_marker(language);
  for (std::size_t n = 0; n < shown_lines.size(); ++n) {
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
