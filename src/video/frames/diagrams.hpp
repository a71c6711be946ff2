#pragma once

#include <map>
#include <optional>
#include <string>

#include "base/json.hpp"
#include "video/frames/inputs.hpp"

/// The lesson's diagrams that the storyboard shows, drawn once and offline into SVG plates by the
/// kit's script, top-down flowcharts also left to right, and the plates file of how each came out.
namespace reva::video::frames {

struct Drawn {
  bool ok = false;
  double width = 0;
  double height = 0;
  std::optional<std::string> error;
  bool swapped = false;

  static Drawn failed(std::string reason) { return {.error = std::move(reason)}; }
  static constexpr json::Rules json_rules{.defaulted = "width height error swapped"};
};
BOOST_DESCRIBE_STRUCT(Drawn, (), (ok, width, height, error, swapped))

using PlatesFile = std::map<std::string, Drawn>;

/// Draws into `project/diagrams`; throws `Failed`.
void draw_diagrams(const fs::path& project, const agents::job::StopReceiver& stop,
                   const agents::job::Sink& sink, const SketchInputs& inputs,
                   const script::Plan& plan);
/// The left-to-right variant of a top-down or bottom-up flowchart.
std::optional<std::string> swapped(std::string_view source);
std::optional<fs::path> puppeteer(const tools::Toolchain& toolchain);
/// How large a drawing shows on its frame, 1 being its natural size.
double plate_scale(double width, double height, bool words);
/// The plates file of the project; empty when it can't be read.
PlatesFile plates_file(const fs::path& project);

}  // namespace reva::video::frames
