// The writing rules every text of a plan is held to, and the ids and texts a check walks.

#include "base/text.hpp"
#include "base/unicode.hpp"
#include "generation/prose/tells.hpp"
#include "video/script/check.hpp"

namespace reva::video::script {
namespace {

constexpr std::string_view dash_finding =
    "uses a dash; break the clause with a comma, a colon or a full stop";
// Covers the figure dash, en dash, em dash and horizontal bar. The ordinary hyphen lies outside
// the range.
bool is_dash(char32_t c) { return c >= 0x2012 && c <= 0x2015; }

}  // namespace

std::optional<std::string> writing(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (is_dash(unicode::next(text, at))) return std::string{dash_finding};
  }
  // A piece made of hyphens alone stands in for a dash: "a - b" and "a -- b" are refused, while
  // "well-known" passes.
  for (const auto piece : text::words(text)) {
    if (piece.find_first_not_of('-') == std::string_view::npos) return std::string{dash_finding};
  }
  std::vector<std::string> hard;
  // Hits that aren't hard are passed over; the hard ones are joined into one finding.
  for (const auto& hit : prose::hits(text)) {
    if (hit.hard) hard.push_back(fmt::format("\"{}\"", hit.pattern));
  }
  if (hard.empty()) return std::nullopt;
  return fmt::format("reads like a machine wrote it: {}; say it in plain words",
                     text::join(hard, ", "));
}

// The size is in bytes, which equals characters for any id that passes, since only ASCII is
// accepted.
bool valid_id(std::string_view text) {
  if (text.empty() || text.size() > 40 || !ascii::is_alpha(text.front())) return false;
  return std::ranges::all_of(text,
                             [](char c) { return ascii::is_alnum(c) || c == '-' || c == '_'; });
}

// Appends to the given list, descending through arrays and objects. Keys, numbers, booleans and
// nulls add nothing.
void every_text::walk(const Json& value, std::vector<std::string>& texts) {
  if (value.is_string()) {
    texts.push_back(value.get<std::string>());
  } else if (value.is_array()) {
    for (const auto& item : value) walk(item, texts);
  } else if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      if (key != "bans_checked") walk(member, texts);
    }
  }
}

}  // namespace reva::video::script
