/*
 * Compares a revised plan with the current one and reports the changes that no mark covers. The
 * script comes first (title and hook, chapters, lines), then the storyboard's frames and their
 * notes. Lines and frames are each matched by id and order before they are walked by index, so an
 * index pairs the same line or frame in both plans. A failed check doesn't stop the later ones,
 * except that differing frames end the work before the notes are compared.
 */
#include "video/flow/unmarked.hpp"

#include <algorithm>
#include <set>

namespace reva::video::flow {

namespace {

bool same_chapters(const script::VideoScript& one, const script::VideoScript& other) {
  return std::ranges::equal(one.chapters, other.chapters, [](const auto& a, const auto& b) {
    return a.id == b.id && a.title == b.title;
  });
}

/// The same line apart from its estimate, which follows from its words.
bool same_line(script::Line one, const script::Line& other) {
  // `one` is a copy, so taking over the other's estimate leaves the plan untouched and makes the
  // whole-line comparison ignore that field.
  one.est_seconds = other.est_seconds;
  return one == other;
}

// Notes are left out because they may change when a marked line is in the frame; the last loop of
// `unmarked_changes` judges them.
bool same_frame(const script::Frame& one, const script::Frame& other) {
  return one.id == other.id && one.line_ids == other.line_ids && one.template_ == other.template_;
}

}  // namespace

std::vector<script::Problem> unmarked_changes(const script::Plan& current,
                                              const script::Plan& revised,
                                              const std::vector<take::Mark>& marks) {
  std::set<std::string, std::less<>> marked;
  for (const auto& mark : marks) marked.insert(mark.line_id);
  std::vector<script::Problem> out;
  const auto& was = current.script;
  const auto& now = revised.script;
  if (was.title != now.title || was.hook_line_id != now.hook_line_id) {
    out.push_back(
        {std::nullopt, "The revision changed the title or the hook, which no mark asked for."});
  }
  if (!same_chapters(was, now)) {
    out.push_back({std::nullopt, "The revision changed the chapters, which no mark asked for."});
  }
  // Ids [a, b] against [b, a] or [a] both differ here, and then no line is compared one by one.
  if (!std::ranges::equal(was.lines, now.lines, {}, &script::Line::id, &script::Line::id)) {
    out.push_back({std::nullopt,
                   "The revision added, removed or moved lines; it may only rewrite the marked "
                   "lines in place."});
  } else {
    for (std::size_t i = 0; i < was.lines.size(); ++i) {
      const auto& before = was.lines[i];
      const auto& after = now.lines[i];
      // An unmarked line must stay the same but for its estimate; a marked one may change in
      // everything except its chapter.
      if (!marked.contains(before.id)) {
        if (!same_line(before, after)) {
          out.push_back({before.id, "The revision changed this line, which you didn't mark."});
        }
      } else if (before.chapter != after.chapter) {
        out.push_back({before.id, "The revision moved this line to another chapter."});
      }
    }
  }
  const auto& frames_was = current.storyboard.frames;
  const auto& frames_now = revised.storyboard.frames;
  if (!std::ranges::equal(frames_was, frames_now, same_frame)) {
    out.push_back(
        {std::nullopt, "The revision changed the storyboard's frames, which no mark asked for."});
    return out;
  }
  for (std::size_t i = 0; i < frames_was.size(); ++i) {
    const auto& frame = frames_was[i];
    if (frame.notes == frames_now[i].notes) continue;
    const bool touched = std::ranges::any_of(
        frame.line_ids, [&](const std::string& id) { return marked.contains(id); });
    if (!touched) {
      out.push_back({frame.id, "The revision changed the notes of a frame no marked line is in."});
    }
  }
  return out;
}

}  // namespace reva::video::flow
