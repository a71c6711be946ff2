#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/files.hpp"
#include "video/script/plan.hpp"

/// The template kit that lies beside the program: the pages a video's frames are filled from,
/// their stylesheet and fonts, and the script that draws diagrams.
namespace reva::video::frames {

/// What the learner is told where the kit is missing.
inline constexpr std::string_view kit_missing_words =
    "Vellacord's video templates are missing from this install. Reinstall the desk.";

struct Kit {
  /// The kit under the resources folder, when every file it is tested for is there.
  static std::optional<Kit> locate(const std::optional<fs::path>& resources);
  /// The kit, or throws `Refusal` saying the install lacks it.
  static Kit required(const std::optional<fs::path>& resources);

  fs::path dir;
  fs::path fonts;
  fs::path mermaid;
};

/// The six font files, in the order they are tested.
const std::vector<std::string>& font_files();

struct Templates {
  /// Reads the nine page texts anew; throws `Refusal` naming the first that can't be read.
  static Templates load(const fs::path& dir);

  const std::string& page(script::Template which) const;

  std::map<std::string, std::string> pages;
  std::string css;
  std::string index;
};

}  // namespace reva::video::frames
