/*
 * Holds the small rules that turn a learner's words into a draft's identifiers: stage ranks,
 * default stages, short codes and slugs. They are pure functions of their arguments.
 */
#include "custom/draft.hpp"

#include "base/text.hpp"

namespace reva::domain::custom {

namespace {
constexpr std::size_t slug_chars = 48;
constexpr std::size_t short_code_chars = 3;
}  // namespace

int stage_rank(std::string_view phase) {
  // Stops before "synthesis", which therefore shares rank 3 with electives and unknown phases.
  for (int rank = 0; rank < 3; ++rank) {
    if (phase == stage_ids[rank]) return rank;
  }
  return 3;
}

std::vector<catalog::OwnedEntryPoint> default_stages() {
  return {{"foundations", "Foundations"},
          {"mechanisms", "Core mechanisms"},
          {"production", "Practical application"},
          {"synthesis", "Integration and capstone"}};
}

std::string short_code(std::string_view title) {
  std::string code;
  for (const auto word : text::words(title)) {
    const auto first = std::ranges::find_if(word, [](char c) { return ascii::is_alnum(c); });
    // A word without an ASCII letter or digit uses up none of the three places: "Rust & C++
    // basics" gives "RCB".
    if (first == word.end()) continue;
    code += ascii::upper(*first);
    if (code.size() == short_code_chars) break;
  }
  return code.empty() ? "MY" : code;
}

std::string slugify(std::string_view text) {
  std::string slug;
  std::size_t at = 0;
  while (at < text.size()) {
    // Reads a whole code point, so a character of several bytes counts as one separator. "C++
    // Über" becomes "c-ber": the signs, the space and the "Ü" share one hyphen.
    const char32_t character = unicode::next(text, at);
    if (ascii::is_alnum(character)) {
      slug += ascii::lower(static_cast<char>(character));
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
  }
  while (slug.ends_with('-')) slug.pop_back();
  // The cut comes last, so a slug cut after a separator keeps its hyphen.
  if (slug.size() > slug_chars) slug.resize(slug_chars);
  return slug;
}

std::string concept_slug(std::string_view course_id, std::string_view topic_slug) {
  std::string slug{course_id};
  return slug.append("-").append(topic_slug);
}

}  // namespace reva::domain::custom
