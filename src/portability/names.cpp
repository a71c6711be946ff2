#include "portability/names.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "base/text.hpp"
#include "base/time.hpp"

namespace reva::lesson_export {

std::string slug(std::string_view text) {
  constexpr std::size_t longest_chars = 60;
  constexpr std::size_t longest_bytes = 80;
  const auto lowered = text::lower(text);
  std::string made;
  std::size_t chars = 0;
  bool gap = false;
  for (std::size_t at = 0; at < lowered.size();) {
    const char32_t character = unicode::next(lowered, at);
    const bool in_word = unicode::is_alphanumeric(character) ||
                         (unicode::is_mark(character) && !made.empty() && !gap);
    if (!in_word) {
      gap = !made.empty();
      continue;
    }
    std::string piece = gap ? "-" : "";
    unicode::append(piece, character);
    const auto piece_chars = gap ? 2U : 1U;
    if (chars + piece_chars > longest_chars || made.size() + piece.size() > longest_bytes) break;
    made += piece;
    chars += piece_chars;
    gap = false;
  }
  return made;
}

namespace {

/// Without the spaces and dots at either end, nor a "-" at its start: a leading dot hides a file,
/// dots between spaces make a name no one could tell apart, and a name that begins with "-" reads
/// as options to a command it is handed to.
std::string_view without_dots_at_the_ends(std::string_view name) {
  for (std::string_view before; before != name;) {
    before = name;
    name = text::trim(name);
    while (name.starts_with('.') || name.starts_with('-')) name.remove_prefix(1);
    while (name.ends_with('.')) name.remove_suffix(1);
  }
  return name;
}

/// Whether Windows keeps the name for a device, whatever follows its first dot: "CON",
/// "com1.json", "Nul .txt".
bool names_a_device(std::string_view name) {
  constexpr std::string_view devices[] = {"CON", "PRN", "AUX", "NUL"};
  constexpr std::string_view numbered[] = {"COM", "LPT"};
  constexpr std::string_view digits[] = {"0", "1", "2", "3", "4", "5", "6",
                                         "7", "8", "9", "¹", "²", "³"};
  const auto stem = text::ascii_upper(text::trim(name.substr(0, name.find('.'))));
  if (std::ranges::find(devices, stem) != std::end(devices)) return true;
  return std::ranges::any_of(numbered, [&](std::string_view prefix) {
    return stem.starts_with(prefix) &&
           std::ranges::find(digits, std::string_view{stem}.substr(prefix.size())) !=
               std::end(digits);
  });
}

}  // namespace

std::string file_name(std::string_view name) {
  std::string replaced;
  for (std::size_t at = 0; at < name.size();) {
    const char32_t character = unicode::next(name, at);
    // A format character draws nothing, and a bidirectional one makes the name read otherwise
    // than it is: "\u202Eexe.txt" shows as "txt.exe".
    if (unicode::is_format(character)) continue;
    const bool refused =
        std::u32string_view{U"\"*/:<>?\\|"}.contains(character) || unicode::is_control(character);
    unicode::append(replaced, refused ? U'-' : character);
  }
  // Cut well below what a file system takes, so that the names of the files in it fit too.
  constexpr std::size_t longest_bytes = 120;
  std::string made{without_dots_at_the_ends(text::first_bytes(replaced, longest_bytes))};
  if (names_a_device(made)) made.insert(std::min(made.find('.'), made.size()), "_");
  return made;
}

std::string file_stem(std::string_view class_key, std::string_view date, std::string_view title) {
  // The date is the stored one, which an imported profile may have filled with anything: it must
  // not reach outside the folder.
  constexpr std::size_t longest_day_chars = 32;
  std::string day;
  for (std::size_t at = 0; at < date.size() && day.size() < longest_day_chars;) {
    const char32_t character = unicode::next(date, at);
    const bool kept = ascii::is_alnum(character) || character == '-';
    // No part of a stem begins with "-", so that no stem does.
    if (day.empty() && !ascii::is_alnum(character)) continue;
    day += kept ? static_cast<char>(character) : '-';
  }
  if (day.empty()) day = "undated";
  std::string stem;
  for (const auto& part : {slug(class_key), day, slug(title)}) {
    if (part.empty()) continue;
    if (!stem.empty()) stem += '-';
    stem += part;
  }
  return stem;
}

fs::path fresh_path(const fs::path& folder, std::string_view stem, std::string_view extension) {
  const auto plain = folder / fmt::format("{}.{}", stem, extension);
  std::error_code unreadable;
  if (!fs::exists(fs::symlink_status(plain, unreadable))) return plain;
  const auto clock = time::format(time::local_now(), "%H%M%S");
  return folder / fmt::format("{}-{}.{}", stem, clock, extension);
}

}  // namespace reva::lesson_export
