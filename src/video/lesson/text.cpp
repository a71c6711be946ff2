/*
 * Brings lesson text into forms that can be compared: runs of lower-case words for matching
 * wordings, and lines or titles without their markdown marks. It also splits running text into
 * sentences. The functions hold no state.
 */
#include "video/lesson/text.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "base/unicode.hpp"

namespace reva::video::lesson {
namespace {

bool wrapped_in(const std::string& text, char mark) {
  return text.size() >= 3 && text.front() == mark && text.back() == mark;
}

}  // namespace

std::vector<std::string> words_of(std::string_view text) {
  const auto lowered = text::lower(text);
  // The last entry is the word being built. A separator adds a new one only when that has letters,
  // so several in a row leave no empty words: "Don't stop" gives "don", "t" and "stop".
  std::vector<std::string> words(1);
  for (std::size_t at = 0; at < lowered.size();) {
    const char32_t character = unicode::next(lowered, at);
    if (unicode::is_alphanumeric(character)) {
      unicode::append(words.back(), character);
    } else if (!words.back().empty()) {
      words.emplace_back();
    }
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

bool contains_run(const std::vector<std::string>& haystack,
                  const std::vector<std::string>& needle) {
  // Text without any words counts as not found.
  if (needle.empty()) return false;
  return !std::ranges::search(haystack, needle).empty();
}

std::string plain(std::string_view text) {
  auto result = text::replace_all(text::trim(text), "**", "");
  result = text::replace_all(result, "__", "");
  result = text::replace_all(result, "`", "");
  // Single marks go only when they wrap the whole text, so the underscore in `max_size` stays.
  // Double marks must go first: "***a***" becomes "*a*" and then "a".
  if (wrapped_in(result, '*')) result = result.substr(1, result.size() - 2);
  if (wrapped_in(result, '_')) result = result.substr(1, result.size() - 2);
  return text::collapse_whitespace(result);
}

std::string fold(std::string_view text) {
  while (text.starts_with('#')) text.remove_prefix(1);
  return text::lower(plain(text));
}

std::vector<std::string> sentences(std::string_view text) {
  std::vector<std::string> found;
  std::string gathered;
  const auto close = [&] {
    auto sentence = text::trimmed(gathered);
    if (!sentence.empty()) found.push_back(std::move(sentence));
    gathered.clear();
  };
  for (std::size_t at = 0; at < text.size();) {
    const char32_t character = unicode::next(text, at);
    unicode::append(gathered, character);
    if (character != '.' && character != '!' && character != '?') continue;
    std::size_t after = at;
    // A mark ends a sentence only before whitespace or at the end, so "3.5" stays whole. The
    // look-ahead moves its own index, which leaves the next character to be gathered.
    if (at == text.size() || unicode::is_whitespace(unicode::next(text, after))) close();
  }
  // Keeps a last sentence that has no closing mark.
  close();
  return found;
}

}  // namespace reva::video::lesson
