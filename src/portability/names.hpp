#pragma once

#include <string>
#include <string_view>

#include "base/files.hpp"

/// The names a lesson's exported files go by.
namespace reva::lesson_export {

/// Lower-case letters and digits of any script with single "-" between the words; at most 60
/// characters and 80 bytes, never a "-" at either end. Empty when the text has no letter or digit.
std::string slug(std::string_view text);
/// A name as the learner wrote it, made a file or folder name: every script kept, the characters
/// that some file system refuses and controls made "-", cut at 120 bytes, without spaces and dots
/// at either end, and never beginning with "-". Empty when nothing is left.
std::string file_name(std::string_view name);
/// "sd-2026-01-05-consistent-hashing": the class's slug when it has one, the date from its first
/// ASCII letter or digit ("undated" when it has none) with anything but those and "-" made a "-"
/// and cut at 32 characters, and the title's slug when it has one. Each part is capped, so a stem
/// never reaches a file system's limit, and none begins with "-".
std::string file_stem(std::string_view class_key, std::string_view date, std::string_view title);
/// "stem.extension" in the folder, or with the local time after the stem when that is taken.
/// Only builds the path: write it with `files::write_new`, which never replaces.
fs::path fresh_path(const fs::path& folder, std::string_view stem, std::string_view extension);

}  // namespace reva::lesson_export
