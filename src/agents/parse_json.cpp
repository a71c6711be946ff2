/*
 * Reads JSON out of a model's reply, even when prose surrounds it. parse_json first tries the
 * whole text; if that fails, ValueFinder walks from one bracket after another until a value
 * closes, and the parser gets just that slice. A walk checks the order of tokens itself and leaves
 * the spelling of strings, numbers and words to Json::accept.
 */
#include <deque>
#include <vector>

#include "agents/types.hpp"
#include "base/text.hpp"

namespace reva::agents {
namespace {

/// Finds the first bracket that opens a complete value. Trying the parser at each one would take
/// quadratic time, so a walk that fails also rules out every bracket that it still had open.
class ValueFinder {
 public:
  explicit ValueFinder(std::string_view text) : text_(text), ruled_out_(text.size()) {}

  std::optional<std::string_view> first() {
    for (std::size_t start = 0; start < text_.size(); ++start) {
      const bool opens = text_[start] == '{' || text_[start] == '[';
      // After a successful walk, at_ is just past the closing bracket, so the difference is the
      // value's length.
      if (opens && !ruled_out_[start] && walk(start)) return text_.substr(start, at_ - start);
    }
    return std::nullopt;
  }

 private:
  enum class Next { Value, Key, Colon, Comma };

  // In `[1, {"a": 2}` the walk from "[" meets the end of the text and rules out position 0. The
  // inner "{" had closed by then, so it is not ruled out, and the next walk returns `{"a": 2}`.
  bool walk(std::size_t start) {
    at_ = start;
    next_ = Next::Value;
    while (take_token() && !open_.empty()) continue;
    while (!open_.empty()) rule_out_outermost();
    return !ruled_out_[start];
  }

  bool take_token() {
    at_ = text_.find_first_not_of(" \t\r\n", at_);
    if (at_ == std::string_view::npos) return false;
    // A bracket may close right after it opened or after a value, but not after a comma: `[]`
    // passes and `[1,]` fails.
    const bool may_close = std::exchange(just_opened_, false) || next_ == Next::Comma;
    switch (text_[at_]) {
      case '{': return next_ == Next::Value && open(Next::Key);
      case '[': return next_ == Next::Value && open(Next::Value);
      case '}': return may_close && in_object() && close();
      case ']': return may_close && !in_object() && close();
      case ':': return next_ == Next::Colon && advance(1, Next::Value);
      case ',': return next_ == Next::Comma && advance(1, in_object() ? Next::Key : Next::Value);
      case '"':
        if (next_ == Next::Key) return take_scalar(string_bytes(), Next::Colon);
        return next_ == Next::Value && take_scalar(string_bytes(), Next::Comma);
      default: return next_ == Next::Value && take_scalar(bare_bytes(), Next::Comma);
    }
  }

  bool open(Next inside) {
    // Too deep a value is given up from the outside while the walk goes on for the rest. Were the
    // limit 3, `[[[[1]]]]` would lose its first bracket here and first() would return `[[[1]]]`.
    if (open_.size() == json::max_depth) rule_out_outermost();
    open_.push_back(at_);
    just_opened_ = true;
    return advance(1, inside);
  }

  bool close() {
    open_.pop_back();
    return advance(1, Next::Comma);
  }

  bool take_scalar(std::size_t bytes, Next after) {
    return bytes > 0 && Json::accept(text_.substr(at_, bytes)) && advance(bytes, after);
  }

  bool advance(std::size_t bytes, Next after) {
    at_ += bytes;
    next_ = after;
    return true;
  }

  /// The length of the string that starts here, or 0 if it never ends.
  std::size_t string_bytes() const {
    // A backslash skips the byte after it, so an escaped quote does not end the string: `"a\"b"`
    // measures 6 bytes, both quotes included.
    for (auto end = at_ + 1; end < text_.size(); end += text_[end] == '\\' ? 2 : 1) {
      if (text_[end] == '"') return end + 1 - at_;
    }
    return 0;
  }

  std::size_t bare_bytes() const {
    const auto rest = text_.substr(at_);
    for (const std::string_view word : {"true", "false", "null"}) {
      if (rest.starts_with(word)) return word.size();
    }
    // Takes any run of number characters, even "1-2"; Json::accept then refuses what is no number.
    // No such character gives 0, which ends the walk.
    return std::min(rest.find_first_not_of("0123456789+-.eE"), rest.size());
  }

  // Needs an open bracket. That holds because a walk starts on one and stops as soon as none is
  // left.
  bool in_object() const { return text_[open_.back()] == '{'; }

  void rule_out_outermost() {
    ruled_out_[open_.front()] = true;
    open_.pop_front();
  }

  std::string_view text_;
  std::vector<bool> ruled_out_;
  // Where the open brackets stand, outermost first: closing takes from the back, ruling out from
  // the front.
  std::deque<std::size_t> open_;
  std::size_t at_ = 0;
  Next next_ = Next::Value;
  bool just_opened_ = false;
};

}  // namespace

std::optional<Json> parse_json(std::string_view text) {
  // Also lets through a bare string or number, which the finder would not look for.
  if (auto whole = json::try_parse(text::trim(text))) return whole;
  return ValueFinder{text}.first().and_then(json::try_parse);
}

}  // namespace reva::agents
