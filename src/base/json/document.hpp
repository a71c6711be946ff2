#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json/value.hpp"

namespace reva::json {

inline constexpr std::size_t max_depth = 127;

/// Feeds the library's parser while counting how far it has read, which its events don't tell.
struct Cursor {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  // The library takes a NUL for the end of the text; any other control byte is refused.
  char operator*() const { return *position == '\0' ? '\x01' : *position; }
  Cursor& operator++() {
    ++position;
    ++*consumed;
    return *this;
  }
  bool operator==(const Cursor& other) const { return position == other.position; }

  const char* position;
  std::size_t* consumed;
};

/// Hands the events of a strict reading of the text to `handler`, which has the library's event
/// interface. `consumed` counts the characters read so far: at the start or end of a sequence or
/// map it stands just past its bracket.
template <class Handler>
void parse_events(std::string_view text, std::size_t& consumed, Handler& handler) {
  Json::sax_parse(Cursor{text.data(), &consumed}, Cursor{text.data() + text.size(), &consumed},
                  &handler);
}

/// A JSON value as it was written: members in their order, repeated keys and all. Records are
/// read from this, because a `Json` has already forgotten what a strict reader must refuse.
struct Node {
  struct Member;
  using Array = std::vector<Node>;
  using Object = std::vector<Member>;

  static Node parse(std::string_view text);
  /// Reads a text that is one sequence an item at a time: each item is built, handed to `each`
  /// and dropped, so that no more than one is ever held. Throws `Error` as `parse` does, and when
  /// the text is not a sequence.
  static void parse_items(std::string_view text, const std::function<void(Node&)>& each);
  static Node from_value(const Json& value);
  Json to_value() const;

  bool is_null() const { return std::holds_alternative<std::monostate>(content); }
  template <class T>
  const T* as() const {
    return std::get_if<T>(&content);
  }
  /// The last member with this key, if this is an object that has one.
  const Node* find(std::string_view key) const;
  /// How many members of an object have this key; none for any other value.
  std::size_t count(std::string_view key) const;

  /// Only a negative integer is an `int64_t`.
  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Array,
               Object>
      content;
  /// How far the text had been read when this value was met.
  std::size_t offset = 0;
};

struct Node::Member {
  std::string key;
  Node value;
};

/// A well-formed value that is not what its reader wants.
class Mismatch : public Error {
 public:
  Mismatch(const Node& where, const std::string& message) : Error(message), offset_(where.offset) {}

  static Mismatch wrong_type(const Node& found, std::string_view expected);
  static Mismatch wrong_value(const Node& found, std::string_view expected);
  static Mismatch unknown(std::string_view what, std::string_view name, const Node& where,
                          std::span<const std::string_view> known);

  /// Names the innermost field, where the message does not name one by itself.
  Mismatch in_field(std::string_view field) const;
  /// Adds the line and column in the text that was read.
  Error located_in(std::string_view text) const;

 private:
  std::size_t offset_;
  bool wants_field_ = false;
};

}  // namespace reva::json
