#pragma once

#include <string_view>
#include <vector>

namespace reva::prose {

struct Piece {
  enum class Kind { Prose, InlineCode, FencedCode };

  Kind kind;
  std::string_view text;
};

/// Cuts Markdown into prose and code. The pieces point into the text and add up to all of it.
/// A backtick or a fence that is never closed is prose.
std::vector<Piece> parts(std::string_view markdown);

}  // namespace reva::prose
