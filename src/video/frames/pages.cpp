/*
 * Builds a page for each frame and the root page that schedules them. Both gather their values as
 * slots, pass them through `fill`, and run `shippable` last. The two are tied by the frame's id,
 * from which the root derives the file name it loads.
 */
#include "video/frames/pages.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "base/text.hpp"

namespace reva::video::frames {

namespace {

// One mark per frame: with 4 frames and `now` 1, the first is done, the second current and the
// last two plain.
std::string rail(std::size_t count, std::size_t now) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out += i < now    ? R"(<i class="vf-done"></i>)"
           : i == now ? R"(<i class="vf-now"></i>)"
                      : "<i></i>";
  }
  return out;
}

// Segment and gap widths in pixels, for a rail of about 240. Ten frames give (240 - 54) / 10 = 18
// with a gap of 6. Zero frames count as one, which avoids dividing by zero. Segments never go
// below 4, so a rail of more than 30 frames grows past 240.
std::pair<int, int> rail_sizes(std::size_t frames) {
  const auto m = static_cast<int>(std::max<std::size_t>(frames, 1));
  const int gap = frames < 13 ? 6 : 4;
  int seg = std::max(240 - (m - 1) * gap, 0) / m;
  if (seg < 5) seg = 4;
  if (seg > 28) seg = 28;
  return {seg, gap};
}

}  // namespace

std::string frame_html(const Templates& templates, const FrameContext& context, std::size_t index,
                       const Plates& plates) {
  const Draft draft(context, index);
  const auto count = context.plan.storyboard.frames.size();
  const auto [seg, gap] = rail_sizes(count);
  const auto chrome = fmt::format(
      R"(<div class="vf-chrome"><div class="vf-where"><span class="vf-led"></span><b>vellacord</b><span>/ recap</span><span class="vf-title">· {}</span></div><div class="vf-when"><b>{} / {}</b><span>{}</span><span class="vf-rail" style="--seg: {}px; --gap: {}px">{}</span></div></div>)"
      "\n    <div class=\"vf-rule\"></div>",
      esc(clipped(context.plan.script.title, 52)), two_digits(draft.chapter_no),
      two_digits(context.plan.script.chapters.size()), esc(clipped(draft.chapter_title, 36)), seg,
      gap, rail(count, index));
  // `fill` refuses a value without a slot, so each frame template must have all four of these,
  // besides those the draft supplies.
  Slots slots{{"id", draft.frame_id},
              {"still", index == 0 ? " vf-still" : ""},
              {"css", templates.css},
              {"chrome", chrome}};
  for (auto& pair : draft.slots(plates)) slots.push_back(std::move(pair));
  return shippable(fill(templates.page(draft.template_), slots));
}

std::string index_html(const Templates& templates, const FrameContext& context,
                       std::string_view layers) {
  std::string clips;
  for (const auto& time : context.times) {
    // The id serves as element id, composition id and file name, and goes in unescaped, so it must
    // suit all three.
    clips += fmt::format(
        R"(  <div id="{0}-slot" class="clip" data-composition-id="{0}" data-composition-src="frames/{0}.html" data-start="{1}" data-duration="{2}" data-track-index="1" data-width="1920" data-height="1080" data-no-timeline></div>)"
        "\n",
        time.id, secs(time.start), secs(time.duration));
  }
  // The title is escaped here, but `layers` goes in as markup.
  const Slots slots{{"title", esc(context.plan.script.title)},
                    {"duration", secs(composition_seconds(context.times))},
                    {"frames", std::string(text::trim_end(clips))},
                    {"layers", std::string(layers)}};
  return shippable(fill(templates.index, slots));
}

}  // namespace reva::video::frames
