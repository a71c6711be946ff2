// The frames of words: the title, a chapter, a card, a quote and a list.

#include <fmt/core.h>

#include "base/text.hpp"
#include "video/frames/content.hpp"
#include "video/frames/content_parts.hpp"

namespace reva::video::frames {

using namespace drafting;

Slots Draft::title() const {
  std::string hooks;
  for (const auto& [line, cue] : shown()) {
    hooks += fmt::format(
        R"(<span id="{}" class="vf-hook vf-in vf-cue" style="--at: {}s"><span class="vf-led"></span>{}</span>)",
        element_id(*line), secs(cue), words_of(*line));
  }
  // Rounding comes before the split into minutes and seconds, so the clock never shows 60 seconds:
  // 119.6 becomes 120 and reads 2:00.
  const auto whole =
      static_cast<std::int64_t>(std::max(0.0, std::round(composition_seconds(context.times))));
  std::string outline;
  const auto& chapters = context.plan.script.chapters;
  for (std::size_t i = 1; i <= chapters.size(); ++i) {
    // The leading space is part of each value, so an unmarked chapter gets a plain li. With
    // chapter_no 2, chapter 1 is done, 2 is now and 3 is unmarked.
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
    // The entries follow a fixed rhythm instead of a line's cue: the first at 0.5 s, the third at
    // 0.7 s.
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
  // With no words to show, the chapter's title takes the place of the statement, at fixed times
  // because there is no cue to follow.
  if (lines.empty()) {
    statements = fmt::format(
        R"(<div class="vf-slot"><div class="vf-statement"><p class="vf-meta vf-ink-plain vf-fade" style="--at: 0.2s"><span class="vf-led"></span><span>Chapter {}</span></p><p class="vf-say vf-in" style="--at: 0.3s">{}</p></div></div>)",
        two_digits(chapter_no), esc(chapter_title));
  }
  // A statement recedes when the next one arrives: with cues 1 and 4, the first gets a dim time of
  // 4 s and the last gets none. The first kicker fades in at 0.2 s whatever its line's cue, while
  // later ones share the cue of their line.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto c = secs(lines[i].cue);
    const bool first = i == 0;
    const bool later = i + 1 < lines.size();
    const auto k = kicker(*lines[i].line);
    // Clipping comes before escaping, so no entity is cut in half.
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
    // The dim time joins the cue in one style attribute, since an element can't carry two.
    quotes += fmt::format(
        R"(<blockquote id="{}" class="vf-said vf-in vf-cue{}" style="--at: {}s{}">{}</blockquote>)",
        element_id(*lines[i].line), later ? " vf-recede" : "", secs(lines[i].cue),
        later ? "; --dim: " + secs(lines[i + 1].cue) + "s" : "", words_of(*lines[i].line));
  }
  std::string source;
  // This walks the member, not the local lines that hides it, so a line without on-screen words
  // can still name the source. The first resource reference settles the matter, whether or not the
  // lesson has that resource.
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
  // The first callout found on the frame's lines names the list, even from a line that isn't
  // shown. Without one, the kicker text is used only if all shown lines share it; mixed kickers
  // leave label empty, and the default below applies.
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
  // The chapter's title serves only until a line with a section is found; the first such line
  // wins, shown or not.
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
  // The size class is limited but the items aren't: one item gets n2, and six get n4 with all six
  // listed.
  return {{"kicker", esc(clipped(label.value_or("From the lesson"), 40))},
          {"heading", esc(heading)},
          {"size", size_class(lines.size(), 2, 4)},
          {"items", items}};
}

}  // namespace reva::video::frames
