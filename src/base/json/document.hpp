#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json/value.hpp"

namespace reva::json {

inline constexpr std::size_t max_depth = 127;

/// A JSON value as it was written: members in their order, repeated keys and all. Records are
/// read from this, because a `Json` has already forgotten what a strict reader must refuse.
struct Node {
  struct Member;
  using Array = std::vector<Node>;
  using Object = std::vector<Member>;

  static Node parse(std::string_view text);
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
