/*
 * Measures how long a script runs and shortens a plan by one of its ranked cuts. Each line takes
 * its voiced clip's seconds where a usable one exists, and otherwise an estimate from its word
 * count; the sum is held against the tier's limits. When the sum passes the trim limit, the
 * measure also tells whether the cuts together could save enough. Applying a cut works on a copy
 * of the plan, keeps script and storyboard in step, and then writes fresh estimates.
 */
#include "video/script/length.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "base/text.hpp"
#include "base/unicode.hpp"
#include "video/lesson/text.hpp"
#include "video/tier.hpp"

namespace reva::video::script {
namespace {

using Ids = std::set<std::string, std::less<>>;

// Ten words give 10 / 2.54 + 0.95 + 1, about 5.89 seconds. This unrounded value goes into the
// total, so rounding errors don't add up over the lines.
double estimate(std::string_view spoken) {
  return static_cast<double>(word_count(spoken)) / words_per_second + clip_pad_seconds +
         hold_seconds;
}

/// Rounded to tenths, halves away from zero.
double rounded_estimate(std::string_view spoken) {
  const double tenths = ((static_cast<double>(word_count(spoken)) / words_per_second) +
                         clip_pad_seconds + hold_seconds) *
                        10;
  return std::round(tenths) / 10;
}

// unicode::next moves the position forward itself, which is why the loop has no step. A lone "-"
// or "..." holds no letter or digit and so isn't counted as a word.
bool holds_word_character(std::string_view piece) {
  for (std::size_t at = 0; at < piece.size();) {
    if (unicode::is_alphanumeric(unicode::next(piece, at))) return true;
  }
  return false;
}

template <class Container>
void drop_ids(Container& ids, const Ids& gone) {
  std::erase_if(ids, [&](const std::string& id) { return gone.contains(id); });
}

}  // namespace

std::uint64_t word_count(std::string_view text) {
  const auto pieces = text::words(text);
  return static_cast<std::uint64_t>(std::ranges::count_if(pieces, holds_word_character));
}

std::string fold(std::string_view text) { return text::join(lesson::words_of(text), " "); }

VideoScript VideoScript::with_estimates() && {
  for (auto& line : lines) line.est_seconds = rounded_estimate(line.spoken);
  return std::move(*this);
}

Length length(const VideoScript& script, agents::VideoTier tier, const Voiced* voiced) {
  const auto& row = tier::row(tier);
  Length measure{.seconds_min = row.seconds_min, .seconds_max = row.seconds_max};
  std::map<std::string, double, std::less<>> seconds_of;
  bool every_line_voiced = voiced != nullptr && !script.lines.empty();
  for (const auto& line : script.lines) {
    double seconds = 0;
    const auto clip = voiced ? voiced->find(line.id) : Voiced::const_iterator{};
    // A clip that is missing, negative or not finite falls back to the estimate, and one such line
    // is enough to make the whole measure unmeasured. The clip already includes its pad, so only
    // the hold is added.
    if (voiced && clip != voiced->end() && std::isfinite(clip->second) && clip->second >= 0) {
      seconds = clip->second + hold_seconds;
    } else {
      seconds = estimate(line.spoken);
      every_line_voiced = false;
    }
    seconds_of.emplace(line.id, seconds);
    measure.seconds += seconds;
    measure.words += word_count(line.spoken);
  }
  measure.measured = every_line_voiced;
  measure.trim_above = trim_factor * row.seconds_max;
  measure.short_ = measure.seconds < row.seconds_min;
  if (measure.seconds > measure.trim_above) {
    // A set counts a line named by several cuts once. The hook is taken out because apply_cut
    // refuses a cut that holds it.
    Ids cut;
    for (const auto& each : script.cuts) cut.insert(each.line_ids.begin(), each.line_ids.end());
    cut.erase(script.hook_line_id);
    double saves = 0;
    for (const auto& id : cut) {
      if (const auto found = seconds_of.find(id); found != seconds_of.end()) saves += found->second;
    }
    // The excess runs from the tier's maximum, not from the higher trim limit. With a maximum of
    // 100, a script of 120 seconds is 20 over, though trimming starts only above about 110.
    const double over = measure.seconds - row.seconds_max;
    measure.trim = Trim{over, saves, saves >= over};
  }
  return measure;
}

std::variant<Plan, std::string> apply_cut(const Plan& plan, const std::vector<std::string>& given) {
  Ids gone;
  for (const auto& id : given) gone.emplace(text::trim(id));
  const auto& cuts = plan.script.cuts;
  // Compared as sets, so the order and repetition of the given ids don't matter, but a part of a
  // cut is no match.
  const auto chosen = std::ranges::find_if(
      cuts, [&](const Cut& cut) { return Ids(cut.line_ids.begin(), cut.line_ids.end()) == gone; });
  if (chosen == cuts.end()) {
    return std::string{"That isn't one of the script's ranked cuts. Look at the script again."};
  }
  if (gone.contains(plan.script.hook_line_id)) return std::string{"The hook is never cut."};

  Plan cut = plan;
  auto& script = cut.script;
  // The iterator belongs to the original plan, so its offset is used on the copy. This must come
  // before other cuts are erased, while both lists still line up.
  script.cuts.erase(script.cuts.begin() + (chosen - cuts.begin()));
  std::erase_if(script.lines, [&](const Line& line) { return gone.contains(line.id); });
  for (auto& each : script.cuts) drop_ids(each.line_ids, gone);
  std::erase_if(script.cuts, [](const Cut& each) { return each.line_ids.empty(); });
  std::erase_if(script.chapters, [&](const Chapter& chapter) {
    return std::ranges::none_of(script.lines,
                                [&](const Line& line) { return line.chapter == chapter.id; });
  });
  Ids now_cards;
  for (auto& frame : cut.storyboard.frames) {
    drop_ids(frame.line_ids, gone);
    // A list frame needs at least two lines, so one left with a single line becomes a card. Its
    // line is remembered because its visual must change too, or check_frames would report a List
    // visual on a Card frame.
    if (frame.template_ == Template::List && frame.line_ids.size() == 1) {
      frame.template_ = Template::Card;
      now_cards.insert(frame.line_ids.front());
    }
  }
  std::erase_if(cut.storyboard.frames, [](const Frame& frame) { return frame.line_ids.empty(); });
  for (auto& line : script.lines) {
    if (now_cards.contains(line.id) && line.visual.kind == VisualKind::List) {
      line.visual.kind = VisualKind::Card;
    }
  }
  script = std::move(script).with_estimates();
  return cut;
}

}  // namespace reva::video::script
