#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>

#include "base/descriptor.hpp"
#include "base/files.hpp"
#include "video/script/plan.hpp"

/// The template kit that the desk's program carries: the pages a video's frames are filled from,
/// their stylesheet and fonts, and the script that draws diagrams.
namespace reva::video::frames {

/// What the learner is told where the kit is missing.
inline constexpr std::string_view kit_missing_words =
    "Vellacord's video templates are missing from this install. Reinstall the desk.";

/// How long a reader waits for the folder of kits, or a kit, that someone else holds.
inline constexpr std::chrono::milliseconds kit_patience = std::chrono::seconds{20};

struct Kit {
  /// The kit in `dir`, when every file of it that the program carries is there as the program
  /// carries it.
  static std::optional<Kit> locate(const fs::path& dir);
  /// The kit of this build, as every reader has it: written out under the desk's data folder the
  /// first time it is asked for, into a folder named by a digest of its content, which no other
  /// build shares and which is put in place whole. One reader at a time writes, of every thread
  /// and process on the data folder; the others wait and take what it wrote. While a copy of the
  /// kit lives, it is seen in use, and the clean-up of another build leaves it. Whoever holds the
  /// folder is waited for at most `patience`; a stop ends the wait with `Stopped`. The sentence
  /// that says why, where it can't be had.
  static std::variant<Kit, std::string> own(const fs::path& data_dir,
                                            const std::stop_token& stop = {},
                                            std::chrono::milliseconds patience = kit_patience);
  /// `own`, or throws `Refusal` with its sentence.
  static Kit required(const fs::path& data_dir, const std::stop_token& stop = {});

  fs::path dir;
  fs::path fonts;
  fs::path mermaid;
  /// The kit's folder, held shared by every copy of a kit that `own` gave.
  std::shared_ptr<const Descriptor> in_use;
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
