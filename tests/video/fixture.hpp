/*
 * Builds one small lesson and a video plan written against it, as common ground for tests. `line`
 * fills in a script line's usual source, `plan` puts together chapters, lines, cuts and frames,
 * and `undrawn_plan` takes the diagram out again. The pieces are tied by ids and by refs into the
 * lesson, so a change to one can need a matching change in the others. Each function returns a new
 * value that a test may alter freely.
 */
#pragma once

#include <string>
#include <vector>

#include "video/lesson/source.hpp"
#include "video/script/length.hpp"

/// A finished lesson with every kind of part, and a plan of it that uses all seven templates and
/// keeps every rule of the check.
namespace reva::video::test {

// The plan refers to parts by kind and number, such as `callout:1` and `code:1`, so adding a
// callout or a block before these can shift what a ref points at.
inline constexpr std::string_view lesson_markdown = R"(# Caching at the edge

## Why this matters
*~2 min · Why caches exist.*
**Why does a cache make a slow service feel fast?**
Every request that a cache answers never reaches the origin. See https://example.com/caching, or the guide.

## Core mechanics
*~4 min · How a hit is served.*
> **Key idea:** A hit is served from memory.
> It never touches the disk.

```mermaid
graph LR; Client-->Cache
```
**The request path through the cache**

```python
def get(key):
    return cache[key]
```

## Key takeaways
A cache trades freshness for speed.
)";

// The resource is passed beside the Markdown, not within it; the plan's quote line refers to it as
// `resource:1`.
inline lesson::LessonSource lesson() {
  return lesson::LessonSource::parse(
      "study-1", "Caching", "standard", std::string{lesson_markdown},
      {{.title = "HTTP caching", .url = "https://developer.example.org/caching", .type = "doc"}});
}

inline lesson::CheckText check_text() {
  classroom::StoredQuestion question{
      .prompt = "Which layer answers a request when the cache holds a fresh copy of the page?",
      .choices = {"The origin", "The cache", "The browser", "The network"},
      .explanation = "A fresh copy lets the cache answer without asking the origin at all."};
  return lesson::CheckText::from_questions({question}, lesson_markdown);
}

inline script::Line line(std::string id, std::string chapter, std::string spoken,
                         std::string on_screen, script::VisualKind visual,
                         std::optional<std::string> ref = std::nullopt,
                         std::string section = "Core mechanics") {
  // The source starts as the lesson; `plan` replaces it afterwards for l4, which quotes the
  // resource.
  return {.id = std::move(id),
          .chapter = std::move(chapter),
          .spoken = std::move(spoken),
          .on_screen = std::move(on_screen),
          .source = {.kind = script::SourceKind::Lesson, .section = std::move(section)},
          .visual = {visual, std::move(ref)}};
}

inline script::Plan plan() {
  using enum script::VisualKind;
  using T = script::Template;
  script::Plan plan;
  auto& s = plan.script;
  s.title = "Why caches feel fast";
  s.hook_line_id = "l1";
  s.chapters = {{"c1", "The question"}, {"c2", "How a hit works"}, {"c3", "What it buys you"}};
  s.lines = {
      line("l1", "c1", "Why does a cache make a slow service feel fast?", "Fast from a cache",
           Title, std::nullopt, "Why this matters"),
      line("l2", "c2", "First, how a hit is served.", "", Title),
      line("l3", "c2", "A hit comes straight from memory, so the origin never sees it.",
           "Hits skip the origin", Card, "callout:1"),
      line("l4", "c2", "The guide puts it in a few words.", "served from memory", Quote,
           "resource:1"),
      line("l5", "c2", "Follow the request from the client to the cache.", "Request path", Diagram,
           "diagram:1"),
      line("l6", "c2", "The lookup itself is one line of code.", "", Code, "code:1"),
      line("l7", "c3", "Hits are cheap.", "Cheap hits", List, std::nullopt, "Key takeaways"),
      line("l8", "c3", "Misses still reach the origin.", "Misses cost", List, std::nullopt,
           "Key takeaways"),
  };
  // Index 3 is l4, the quote. This URL ends in a slash and the resource's in `lesson` doesn't, so
  // the two match only when that difference is ignored.
  s.lines[3].source = {script::SourceKind::Primary, std::nullopt,
                       "https://developer.example.org/caching/"};
  s.bans_checked = {"no jargon"};
  s.cuts = {{{"l6"}, 4.0, "The code repeats what the diagram shows."}};
  // Estimates are worked out from the spoken words, so this comes after the lines are set. `s`
  // refers to `plan.script`, so the result lands back in the plan.
  s = std::move(s).with_estimates();
  plan.storyboard.frames = {
      {"f1", {"l1"}, T::Title, "The question alone."},
      {"f2", {"l2"}, T::Chapter, ""},
      {"f3", {"l3"}, T::Card, "The callout's statement."},
      {"f4", {"l4"}, T::Quote, "The quoted words with the guide's title."},
      {"f5", {"l5"}, T::Diagram, "The lesson's diagram."},
      {"f6", {"l6"}, T::Code, "The lookup function."},
      {"f7", {"l7", "l8"}, T::List, "Two items, one per line."},
  };
  return plan;
}

/// The plan without its diagram, which only the real tools can draw.
inline script::Plan undrawn_plan() {
  auto plan = test::plan();
  // Line and frame go together, or f5 would show a line that no longer exists. Chapter c2 still
  // has l2, l3, l4 and l6.
  std::erase_if(plan.script.lines, [](const auto& line) { return line.id == "l5"; });
  std::erase_if(plan.storyboard.frames, [](const auto& frame) { return frame.id == "f5"; });
  return plan;
}

// Case and punctuation differ from the plan's `no jargon`, yet `fold` turns both into the same
// text.
inline const std::vector<std::string> bans{"No jargon!"};

}  // namespace reva::video::test
