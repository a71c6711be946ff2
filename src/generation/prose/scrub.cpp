#include "generation/prose/scrub.hpp"

#include <array>
#include <optional>

#include "base/text.hpp"
#include "generation/prose/pieces.hpp"

namespace reva::prose {
namespace {

constexpr std::string_view em_dash = "—";
/// Each becomes a bare em dash, in this order. The first is what JSON makes of one.
constexpr std::array<std::string_view, 5> dash_spellings{R"(\u2014)", " – ", " — ", " —", "— "};
constexpr std::string_view ends_a_clause = "!(,.:;?";
constexpr std::string_view follows_a_word = "!),.:;?";

/// Writes prose with its dashes replaced. It keeps track of how its line ends, since looking back
/// at every dash would take quadratic time on one long line.
class DashlessWriter {
 public:
  void write(std::string_view prose) {
    written_ += prose;
    if (prose.contains('\n')) line_end_.reset();
    const auto line = text::trim_end(prose.substr(prose.rfind('\n') + 1));
    if (!line.empty()) line_end_ = line.back();
  }

  void replace_dash(std::string_view following) {
    if (!line_end_ || following.empty() || following.starts_with('\n')) return;
    if (ends_a_clause.contains(*line_end_)) {
      write(" ");
    } else if (!follows_a_word.contains(following.front())) {
      written_.erase(written_.find_last_not_of(' ') + 1);
      write(", ");
    }
  }

  std::string take() { return std::move(written_); }

 private:
  std::string written_;
  /// The last byte on the current line that is not white space.
  std::optional<char> line_end_;
};

std::string without_dashes(std::string prose) {
  for (const auto spelling : dash_spellings) prose = text::replace_all(prose, spelling, em_dash);
  DashlessWriter writer;
  std::string_view rest = prose;
  while (const auto cut = text::split_once(rest, em_dash)) {
    writer.write(cut->first);
    rest = cut->second;
    writer.replace_dash(rest);
  }
  writer.write(rest);
  return writer.take();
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
