/*
 * Serves the bundled language documents as text or parsed, and answers small questions about
 * levels and strands. Text and parsed form both pass through the same check of the language id, so
 * an unsupported id is refused before any file is looked up.
 */
#include "catalog/languages/curriculum.hpp"

#include <algorithm>

#include "base/embedded.hpp"
#include "base/error.hpp"
#include "base/json.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"

namespace reva::language {
namespace {

Curriculum parse(std::string_view language, std::string_view label) {
  try {
    return json::read<Curriculum>(curriculum_text(language));
  } catch (const json::Error& error) {
    // A broken bundled document is a fault of the program, not of a request, hence a logic_error
    // and not a Refusal.
    throw std::logic_error(
        fmt::format("bundled {} curriculum must be valid: {}", label, error.what()));
  }
}

}  // namespace

void require_supported(std::string_view language) {
  if (!lists::contains(language_ids, language)) throw Refusal("unsupported language: {}", language);
}

std::string_view curriculum_text(std::string_view language) {
  require_supported(language);
  return embedded::file(fmt::format("seed/languages/{}.json", language));
}

const Curriculum& curriculum(std::string_view language) {
  require_supported(language);
  if (language == "german") {
    static const Curriculum german = parse(language, "German");
    return german;
  }
  // Only two ids pass the check above, so what is not German is Italian here. A third id in
  // `language_ids` would need a branch of its own. Each curriculum is parsed only when its
  // language is first asked for.
  static const Curriculum italian = parse(language, "Italian");
  return italian;
}

const LevelSpec& find_level(const Curriculum& curriculum, std::string_view level) {
  const auto* found = lists::find(curriculum.levels, level, &LevelSpec::level);
  if (!found) throw Refusal("curriculum is missing {}", level);
  return *found;
}

std::size_t level_index(std::string_view level) {
  const auto found = std::ranges::find(level_codes, level);
  return found == level_codes.end() ? 0 : static_cast<std::size_t>(found - level_codes.begin());
}

std::optional<std::string_view> next_level(std::string_view level) {
  // An unknown code must be caught here, since `level_index` would give it 0, the same as "A1".
  // Excluding the last code keeps the index below in range: "A1" gives "A2", "B2" gives nothing.
  if (!lists::contains(level_codes, level) || level == level_codes.back()) return std::nullopt;
  return level_codes[level_index(level) + 1];
}

std::string strand::label(std::string_view id) {
  const auto capitalized = [](std::string_view word) {
    const auto initial = text::first_chars(word, 1);
    // Skips as many bytes as the first character takes, then keeps the rest as it is:
    // "spoken_interaction" becomes "Spoken Interaction".
    return text::upper(initial).append(word.substr(initial.size()));
  };
  return text::join(lists::map(text::split(id, "_"), capitalized), " ");
}

}  // namespace reva::language
