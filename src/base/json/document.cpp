/*
 * Turns JSON text into a tree of `Node` values that keeps member order and repeated keys, and
 * words the errors about it. Surrogate escapes without a partner are replaced first; then the
 * parser's events drive `Builder`, which fills the tree from the root down and stamps values with
 * the count of characters read. That count becomes a line and column, through `located` for syntax
 * errors and through `Mismatch` for values a reader refuses.
 */
#include "base/json/document.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <ranges>

#include <fmt/core.h>

#include "base/incoming.hpp"
#include "base/json/write.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"

namespace reva::json {
namespace {

Error located(std::string_view message, std::string_view text, std::size_t offset) {
  const auto before = text.substr(0, offset);
  const auto line_start = before.rfind('\n') + 1;
  return Error{fmt::format("{} at line {} column {}", message, std::ranges::count(before, '\n') + 1,
                           before.size() - line_start)};
}

std::optional<std::uint32_t> escaped_unit(std::string_view text, std::size_t at) {
  // `at` may lie past the end when a partner is sought after the last escape, so the length is
  // tested before any character is touched.
  if (text.size() < at + 6 || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  std::uint32_t unit = 0;
  const auto* digits = text.data() + at + 2;
  const auto [end, failure] = std::from_chars(digits, digits + 4, unit, 16);
  // `from_chars` stops without failure at the first character that is no hex digit, so "12g4" is
  // caught only by the end pointer.
  if (failure != std::errc{} || end != digits + 4) return std::nullopt;
  return unit;
}

/// The text with each escaped surrogate that has no partner written as U+FFFD, as a browser reads
/// it, where the library refuses the whole text; nothing when it has none. An escape keeps its
/// length, so every offset stays where it was.
std::optional<std::string> without_lone_surrogates(std::string_view text) {
  const auto is_high = [](std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
  const auto is_low = [](std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
  std::optional<std::string> mended;
  for (auto at = text.find("\\u"); at != text.npos; at = text.find("\\u", at + 2)) {
    // The second backslash of an escaped one begins no escape.
    std::size_t backslashes_before = 0;
    while (backslashes_before < at && text[at - backslashes_before - 1] == '\\') {
      ++backslashes_before;
    }
    if (backslashes_before % 2 == 1) continue;
    const auto unit = escaped_unit(text, at);
    if (!unit || (!is_high(*unit) && !is_low(*unit))) continue;
    if (const auto partner = escaped_unit(text, at + 6);
        is_high(*unit) && partner && is_low(*partner)) {
      // Ten here and two in the loop step pass all twelve characters of the pair, so its low half
      // is not taken for a lone one.
      at += 10;
      continue;
    }
    if (!mended) mended.emplace(text);
    mended->replace(at + 2, 4, "fffd");
    at += 4;
  }
  return mended;
}

/// Builds a `Node` from the parser's events.
class Builder {
 public:
  /// With `each`, every item of a sequence at the top is handed to it once whole, and dropped.
  explicit Builder(std::string_view text, const std::function<void(Node&)>* each = nullptr)
      : text_(text), each_(each) {}

  Node build() {
    const auto mended = without_lone_surrogates(text_);
    // `text_` now views `mended`, which must live until the parse is over because `located` reads
    // `text_` when the parse fails.
    if (mended) text_ = *mended;
    parse_events(text_, consumed_, *this);
    return std::move(root_);
  }

  bool null() { return add(std::monostate{}); }
  bool boolean(bool value) { return add(value); }
  // The library reports an integer here only when it was written with a minus sign, so a value
  // that is not negative came from "-0". A double keeps that sign.
  bool number_integer(std::int64_t value) { return value < 0 ? add(value) : add(-0.0); }
  bool number_unsigned(std::uint64_t value) { return add(value); }
  bool number_float(double value, const std::string&) { return add(value); }
  bool string(std::string& value) { return add(std::move(value)); }
  bool binary(Json::binary_t&) { return false; }
  bool start_object(std::size_t) { return open(Node::Object{}); }
  bool start_array(std::size_t) { return open(Node::Array{}); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& name) {
    std::get<Node::Object>(open_.back()->content).push_back({std::move(name), {}});
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const Json::exception& error) {
    throw located(reason(error.what()), text_, consumed_);
  }

 private:
  /// The library's message without its preamble, and without the input it quotes.
  static std::string reason(std::string_view message) {
    // From "syntax error while parsing value - invalid literal; last read: 'nux'" this leaves
    // "invalid literal".
    const auto syntax = text::split_once(message, " - ");
    if (!syntax) return "number out of range";
    return std::string{syntax->second.substr(0, syntax->second.find("; last read"))};
  }

  Node& next_place() {
    if (open_.empty()) return root_;
    auto& parent = open_.back()->content;
    if (auto* items = std::get_if<Node::Array>(&parent)) return items->emplace_back();
    // The value belongs to the member that `key` has just added, so `key` must have run first.
    return std::get<Node::Object>(parent).back().value;
  }

  template <class T>
  bool add(T value) {
    next_place() = {std::move(value), consumed_};
    return hand_over();
  }

  bool hand_over() {
    // With one container open, the value just finished is an item of the top one. Deeper values
    // are still parts of an item, and closing the top itself leaves none open.
    if (each_ == nullptr || open_.size() != 1) return true;
    if (auto* items = std::get_if<Node::Array>(&open_.front()->content)) {
      (*each_)(items->back());
      items->clear();
    }
    return true;
  }

  template <class T>
  bool open(T container) {
    if (open_.size() == max_depth) throw located("recursion limit exceeded", text_, consumed_);
    open_.push_back(&(next_place() = {std::move(container), consumed_}));
    return true;
  }

  bool close() {
    // Popped first, so that `hand_over` counts only the containers still open around the finished
    // one.
    open_.pop_back();
    return hand_over();
  }

  std::string_view text_;
  const std::function<void(Node&)>* each_;
  std::size_t consumed_ = 0;
  Node root_;
  // Containers begun and not yet ended, outermost first. The pointers stay valid because a
  // parent's vector grows only while no child of it is open.
  std::vector<Node*> open_;
};

std::string describe(const Node& node) {
  constexpr std::size_t quoted_chars = 80;
  if (node.is_null()) return "null";
  if (node.as<Node::Array>()) return "sequence";
  if (node.as<Node::Object>()) return "map";
  if (const auto* string = node.as<std::string>()) {
    // Masked before the cut, which could leave a password's start without its address.
    return "string " + write(text::first_chars(incoming::report(*string), quoted_chars));
  }
  const auto* kind = node.as<bool>() ? "boolean" : node.as<double>() ? "floating point" : "integer";
  return fmt::format("{} `{}`", kind, write(node.to_value()));
}

}  // namespace

Node Node::parse(std::string_view text) { return Builder{text}.build(); }

// Items reach `each` while the text is still being read, so a later syntax error comes after
// earlier items were handled. The root stays behind as an emptied array, which is what the check
// sees.
void Node::parse_items(std::string_view text, const std::function<void(Node&)>& each) {
  if (!Builder{text, &each}.build().as<Array>()) throw Error{"expected a sequence"};
}

Node Node::from_value(const Json& value) { return parse(write(value)); }

Json Node::to_value() const {
  return std::visit(
      []<class T>(const T& held) -> Json {
        if constexpr (std::same_as<T, std::monostate>) {
          return nullptr;
        } else if constexpr (std::same_as<T, Array>) {
          return lists::map(held, &Node::to_value);
        } else if constexpr (std::same_as<T, Object>) {
          Json::object_t object;
          // The last of repeated keys wins, as in `find`: {"a":1,"a":2} becomes {"a":2}.
          for (const auto& [key, value] : held) object.insert_or_assign(key, value.to_value());
          return object;
        } else {
          return held;
        }
      },
      content);
}

const Node* Node::find(std::string_view key) const {
  const auto* members = as<Object>();
  if (members == nullptr) return nullptr;
  for (const auto& member : *members | std::views::reverse) {
    if (member.key == key) return &member.value;
  }
  return nullptr;
}

std::size_t Node::count(std::string_view key) const {
  const auto* members = as<Object>();
  return members ? std::ranges::count(*members, key, &Member::key) : 0;
}

Mismatch Mismatch::wrong_type(const Node& found, std::string_view expected) {
  Mismatch mismatch{found, fmt::format("invalid type: {}, expected {}", describe(found), expected)};
  mismatch.wants_field_ = true;
  return mismatch;
}

Mismatch Mismatch::wrong_value(const Node& found, std::string_view expected) {
  Mismatch mismatch{found,
                    fmt::format("invalid value: {}, expected {}", describe(found), expected)};
  mismatch.wants_field_ = true;
  return mismatch;
}

Mismatch Mismatch::unknown(std::string_view what, std::string_view name, const Node& where,
                           std::span<const std::string_view> known) {
  return {where, fmt::format("unknown {} `{}`, expected one of `{}`", what, text::quoted(name),
                             text::join(known, "`, `"))};
}

Mismatch Mismatch::in_field(std::string_view field) const {
  // The new mismatch made below has `wants_field_` false, so enclosing records pass it on
  // unchanged: a bad `b` inside `a` is reported in field `b`.
  if (!wants_field_) return *this;
  return {Node{.offset = offset_}, fmt::format("{} in field `{}`", what(), field)};
}

// `text` must be the one the node was parsed from. Mending keeps lengths, so the offsets fit the
// unmended text too.
Error Mismatch::located_in(std::string_view text) const { return located(what(), text, offset_); }

}  // namespace reva::json
