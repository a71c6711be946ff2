/*
 * Cuts Markdown in one pass from the left, alternating a stretch of prose with whatever the next
 * backtick opens.
 */
#include "generation/prose/pieces.hpp"

namespace reva::prose {
namespace {

constexpr std::string_view fence = "```";

/// The piece at the start of a text that begins with a backtick.
Piece opened_by_backtick(std::string_view text) {
  if (text.starts_with(fence)) {
    const auto close = text.find(fence, fence.size());
    // Only the three backticks are given up as prose, so inline spans after an unclosed fence are
    // still found.
    if (close == text.npos) return {Piece::Kind::Prose, text.substr(0, fence.size())};
    return {Piece::Kind::FencedCode, text.substr(0, close + fence.size())};
  }
  const auto close = text.find_first_of("`\n", 1);
  if (close == text.npos || text[close] == '\n') return {Piece::Kind::Prose, text.substr(0, 1)};
  return {Piece::Kind::InlineCode, text.substr(0, close + 1)};
}

}  // namespace

std::vector<Piece> parts(std::string_view markdown) {
  std::vector<Piece> pieces;
  const auto take = [&](Piece piece) {
    pieces.push_back(piece);
    markdown.remove_prefix(piece.text.size());
  };
  while (!markdown.empty()) {
    // This piece is empty when the text starts with a backtick: "`a`b" gives "", "`a`" and "b".
    take({Piece::Kind::Prose, markdown.substr(0, markdown.find('`'))});
    if (!markdown.empty()) take(opened_by_backtick(markdown));
  }
  return pieces;
}

}  // namespace reva::prose
