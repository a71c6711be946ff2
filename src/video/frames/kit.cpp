#include "video/frames/kit.hpp"

#include <fstream>
#include <sstream>

#include "base/error.hpp"
#include "base/unicode.hpp"
#include "video/frames/policy.hpp"

namespace reva::video::frames {

const std::vector<std::string>& font_files() {
  static const std::vector<std::string> names{
      "fraunces-latin-standard-normal.woff2",   "fraunces-latin-ext-standard-normal.woff2",
      "inter-latin-wght-normal.woff2",          "inter-latin-ext-wght-normal.woff2",
      "jetbrains-mono-latin-wght-normal.woff2", "jetbrains-mono-latin-ext-wght-normal.woff2"};
  return names;
}

std::optional<Kit> Kit::locate(const std::optional<fs::path>& resources) {
  if (!resources) return std::nullopt;
  Kit kit{.dir = *resources / "video-templates"};
  kit.fonts = kit.dir / "fonts";
  kit.mermaid = kit.dir / "vendor" / "mermaid.min.js";
  std::vector<fs::path> tested{kit.dir / "frame.css", kit.dir / "diagrams.mjs", kit.mermaid};
  for (const auto& font : font_files()) tested.push_back(kit.fonts / font);
  for (const auto& file : tested) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return std::nullopt;
  }
  return kit;
}

Kit Kit::required(const std::optional<fs::path>& resources) {
  if (auto kit = locate(resources)) return *kit;
  throw Refusal(std::string{kit_missing_words});
}

namespace {

std::string template_text(const fs::path& dir, const std::string& name) {
  const auto unreadable = [&](const std::string& why) {
    return Refusal("Vellacord's video template {} can't be read ({}). Reinstall the desk.", name,
                   why);
  };
  std::ifstream in(dir / name, std::ios::binary);
  if (!in) throw unreadable(std::error_code(errno, std::generic_category()).message());
  std::ostringstream whole;
  whole << in.rdbuf();
  if (in.bad()) throw unreadable(std::error_code(EIO, std::generic_category()).message());
  auto text = std::move(whole).str();
  if (!unicode::is_valid(text))
    throw unreadable(std::error_code(EILSEQ, std::generic_category()).message());
  return text;
}

}  // namespace

Templates Templates::load(const fs::path& dir) {
  Templates templates;
  using enum script::Template;
  for (const auto which : {Title, Chapter, Card, Quote, List, Diagram, Code}) {
    const auto& name = script::name(which);
    templates.pages[name] = with_frame_policy(template_text(dir, name + ".html"));
  }
  templates.css = template_text(dir, "frame.css");
  // Every page carries its policy from the start, as a run of HyperFrames would give it one.
  templates.index = with_frame_policy(template_text(dir, "index.html"));
  return templates;
}

const std::string& Templates::page(script::Template which) const {
  return pages.at(script::name(which));
}

}  // namespace reva::video::frames
