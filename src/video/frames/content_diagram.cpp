// The diagram frame: a drawn diagram where there is one, else its source.

#include <fmt/core.h>

#include "base/text.hpp"
#include "video/frames/content.hpp"
#include "video/frames/content_parts.hpp"

namespace reva::video::frames {

using namespace drafting;

namespace {

/// The SVG's opening tag without its namespace attributes, ready for a page.
std::string embedded(std::string_view svg) {
  const auto head_end = svg.find('>');
  std::string head(svg.substr(0, head_end));
  // The search resumes at the same position because what followed the erased attribute has moved
  // there. Prefixed forms such as xmlns:xlink go too, and an attribute with no closing quote takes
  // the rest of the head with it.
  for (auto at = head.find(" xmlns"); at != std::string::npos; at = head.find(" xmlns", at)) {
    const auto open = head.find('"', at);
    const auto close = open == std::string::npos ? std::string::npos : head.find('"', open + 1);
    if (close == std::string::npos) {
      head.erase(at);
      break;
    }
    head.erase(at, close + 1 - at);
  }
  // Without a closing bracket, head already holds the whole text, and calling substr at npos would
  // throw.
  return plate_svg(head + std::string(head_end == std::string_view::npos ? std::string_view{}
                                                                         : svg.substr(head_end)));
}

}  // namespace

Slots Draft::diagram(const Plates& plates) const {
  std::size_t figure = 1;
  const lesson::Block* diagram = nullptr;
  for (const auto* line : lines) {
    if (const auto at = part(line->visual.ref, "diagram")) {
      // The number follows the reference even when the lesson has no such diagram: index 2 gives
      // Fig 3, with a null diagram if only two exist.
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
      // The layout that lets the drawing scale larger wins. 800 by 600 gives 0.98 at the side and
      // 0.68 wide, so side; 1600 by 400 gives 0.645 and 1.0, so wide. A tie or a size that isn't
      // positive also gives wide.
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

}  // namespace reva::video::frames
