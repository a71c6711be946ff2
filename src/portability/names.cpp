#include "portability/names.hpp"

#include <fmt/core.h>

#include "base/text.hpp"
#include "base/time.hpp"

namespace reva::lesson_export {

std::string slug(std::string_view text) {
  constexpr std::size_t longest = 60;
  std::string made;
  bool gap = false;
  for (const char character : text::lower(text)) {
    if (!ascii::is_alnum(character)) {
      gap = !made.empty();
      continue;
    }
    if (gap) made += '-';
    gap = false;
    made += character;
  }
  made.resize(std::min(made.size(), longest));
  while (made.ends_with('-')) made.pop_back();
  return made;
}

std::string file_stem(std::string_view class_key, std::string_view date, std::string_view title) {
  // The date is the stored one, which an imported profile may have filled with anything: it must
  // not reach outside the folder.
  constexpr std::size_t longest_day_chars = 32;
  std::string day;
  for (std::size_t at = 0; at < date.size() && day.size() < longest_day_chars;) {
    const char32_t character = unicode::next(date, at);
    day += ascii::is_alnum(character) || character == '-' ? static_cast<char>(character) : '-';
  }
  if (day.empty()) day = "undated";
  std::string stem = fmt::format("{}-{}", slug(class_key), day);
  if (const auto titled = slug(title); !titled.empty()) stem += "-" + titled;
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
