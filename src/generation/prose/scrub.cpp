#include "generation/prose/scrub.hpp"

#include <array>

#include "base/text.hpp"
#include "generation/prose/pieces.hpp"

namespace reva::prose {
namespace {

constexpr std::string_view em_dash = "—";
/// Each becomes a bare em dash, in this order. The first is what JSON makes of one.
constexpr std::array<std::string_view, 5> dash_spellings{R"(\u2014)", " – ", " — ", " —", "— "};
constexpr std::string_view ends_a_clause = "!(,.:;?";
constexpr std::string_view follows_a_word = "!),.:;?";

/// Writes what stands in for a dash between `written` and `following`.
void replace_dash(std::string& written, std::string_view following) {
  const auto line = text::trim(std::string_view{written}.substr(written.rfind('\n') + 1));
  if (line.empty() || following.empty() || following.starts_with('\n')) return;
  if (ends_a_clause.contains(line.back())) {
    written += ' ';
  } else if (!follows_a_word.contains(following.front())) {
    written.erase(written.find_last_not_of(' ') + 1);
    written += ", ";
  }
}

std::string without_dashes(std::string prose) {
  for (const auto spelling : dash_spellings) prose = text::replace_all(prose, spelling, em_dash);
  std::string written;
  std::string_view rest = prose;
  while (const auto cut = text::split_once(rest, em_dash)) {
    written += cut->first;
    rest = cut->second;
    replace_dash(written, rest);
  }
  return written.append(rest);
}

/// An inline span beside a dash is a word like any other, so its backtick joins the rewrite.
std::string scrub_between(std::string_view before, std::string_view prose, std::string_view after) {
  const auto scrubbed = without_dashes(std::string{before}.append(prose).append(after));
  return scrubbed.substr(before.size(), scrubbed.size() - before.size() - after.size());
}

}  // namespace

std::string scrub(std::string_view markdown) {
  const auto pieces = parts(markdown);
  const auto span_edge = [&](std::size_t index) -> std::string_view {
    return index < pieces.size() && pieces[index].kind == Piece::Kind::InlineCode ? "`" : "";
  };
  std::string scrubbed;
  for (std::size_t index = 0; index < pieces.size(); ++index) {
    const Piece& piece = pieces[index];
    if (piece.kind == Piece::Kind::Prose) {
      scrubbed +=
          scrub_between(index == 0 ? "" : span_edge(index - 1), piece.text, span_edge(index + 1));
    } else {
      scrubbed += piece.text;
    }
  }
  return scrubbed;
}

}  // namespace reva::prose
