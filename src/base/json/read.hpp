/*
 * Reads JSON into C++ types, choosing the conversion for each type at compile time. `read` parses
 * the text to a `Node` tree, and `read_into` walks it, calling itself through records, variants,
 * tuples and containers down to scalars. Templates hold only what depends on the type; the checks
 * are done by plain functions in `reading`, which reach record fields through untyped pointers.
 * Refusals travel up as `Mismatch`, and `read` adds the line and column.
 */
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json/document.hpp"
#include "base/json/record.hpp"

namespace reva::json {

// Declared ahead because the helpers below call it for nested values, and it calls them in turn.
template <class T>
void read_into(const Node& node, T& target);

/// The work that is the same for every type, kept out of the templates.
namespace reading {

// One row of a record's field table, with the field's type hidden behind `read`.
struct FieldReader {
  std::string_view key;
  bool required;
  // `record` must point to the very type this function was made for, since `read_field` casts it
  // back unchecked.
  void (*read)(const Node& node, void* record);
};

bool boolean(const Node& node);
double real(const Node& node);
std::int64_t signed_integer(const Node& node, std::int64_t least, std::int64_t most);
std::uint64_t unsigned_integer(const Node& node, std::uint64_t most);
const std::string& string(const Node& node);
const Node::Array& items(const Node& node, std::optional<std::size_t> count = std::nullopt);
const Node::Object& members(const Node& node);
/// A map's key as the value it stands for.
Node key_node(const Node::Member& member, bool is_number);
/// A map holds one value for a key, and the text must not leave it to chance which.
[[noreturn]] void refuse_repeated_key(const Node::Member& member);
/// The place of an enumeration's value among `names`.
std::size_t enumerator(const Node& node, std::span<const std::string_view> names);
/// The place among `tags` of the text under `tag_key`.
std::size_t alternative(const Node& node, std::string_view tag_key,
                        std::span<const std::string_view> tags);
void record(const Node& node, void* target, std::string_view name, const Rules& rules,
            std::span<const FieldReader> fields);

template <class T, class F>
void read_field(const Node& node, void* record) {
  read_into(node, static_cast<T*>(record)->*F::pointer);
}

}  // namespace reading

template <Record T>
void read_record(const Node& node, T& target) {
  with_fields<T>([&]<class... F>(F...) {
    // The rows follow the described order, which is what gives items their fields when a record is
    // written as a sequence. The table lives only for this call.
    const std::array<reading::FieldReader, sizeof...(F)> fields{
        {{F::key, F::required, &reading::read_field<T, F>}...}};
    reading::record(node, &target, unqualified(qualified_name<T>()), rules_of<T>(), fields);
  });
}

template <class First, class... Rest>
void read_variant(const Node& node, std::variant<First, Rest...>& target) {
  static_assert(!rules_of<First>().tag_key.empty(), "only tagged alternatives can be read");
  // Tags stand in the order of the alternatives, so the index of a tag is also the index of its
  // type.
  const std::array tags{rules_of<First>().tag, rules_of<Rest>().tag...};
  // Turns the index found at run time into a compile-time constant, which `emplace` needs. The
  // alternative held before is destroyed even if reading the new one then fails.
  boost::mp11::mp_with_index<1 + sizeof...(Rest)>(
      reading::alternative(node, rules_of<First>().tag_key, tags),
      [&](auto index) { read_into(node, target.template emplace<index>()); });
}

template <class T>
T read_node(const Node& node) {
  // Fields that the text leaves out keep the initial values set here.
  T value{};
  read_into(node, value);
  return value;
}

template <class T>
void read_into(const Node& node, T& target) {
  using Limits = std::numeric_limits<T>;
  if constexpr (std::same_as<T, Json>) {
    target = node.to_value();
  } else if constexpr (std::same_as<T, bool>) {
    // `bool` also counts as an unsigned integral type, so this branch must come before the integer
    // ones.
    target = reading::boolean(node);
  } else if constexpr (std::signed_integral<T>) {
    // The limits of `T` are checked before the cast, so it loses nothing: an `int8_t` takes -128
    // to 127.
    target = static_cast<T>(reading::signed_integer(node, Limits::min(), Limits::max()));
  } else if constexpr (std::unsigned_integral<T>) {
    target = static_cast<T>(reading::unsigned_integer(node, Limits::max()));
  } else if constexpr (std::same_as<T, double>) {
    target = reading::real(node);
  } else if constexpr (std::same_as<T, std::string>) {
    target = reading::string(node);
  } else if constexpr (NamedEnum<T>) {
    // Relies on `entries` and `names` listing the enumerators in the same order.
    target = enums::entries<T>()[reading::enumerator(node, enums::names<T>())].value;
  } else if constexpr (Record<T>) {
    read_record(node, target);
  } else if constexpr (is_a<T, std::optional>) {
    // An explicit null clears a default, while an absent key never gets here and leaves it in
    // place.
    target.reset();
    if (!node.is_null()) read_into(node, target.emplace());
  } else if constexpr (is_a<T, Sorted>) {
    read_into(node, target.value);
  } else if constexpr (is_a<T, std::variant>) {
    read_variant(node, target);
  } else if constexpr (requires { std::tuple_size<T>::value; }) {
    // The length is checked against the tuple's size first, so the iterator below cannot run past
    // the end. The comma fold reads the parts from left to right.
    auto item = reading::items(node, std::tuple_size_v<T>).begin();
    std::apply([&](auto&... part) { (read_into(*item++, part), ...); }, target);
  } else if constexpr (is_a<T, std::map>) {
    using Key = typename T::key_type;
    target.clear();
    for (const auto& member : reading::members(node)) {
      const auto key = read_node<Key>(reading::key_node(member, std::integral<Key>));
      // Repeats are judged by the key as read, not by its text.
      if (!target.try_emplace(key, read_node<typename T::mapped_type>(member.value)).second) {
        reading::refuse_repeated_key(member);
      }
    }
  } else {
    static_assert(is_a<T, std::vector> || is_a<T, std::set>,
                  "no JSON form: is its BOOST_DESCRIBE line missing?");
    target.clear();
    for (const auto& item : reading::items(node)) {
      // This form of `insert` suits both containers: a vector appends, and a set takes the end as
      // a hint and drops equal items without an error.
      target.insert(target.end(), read_node<typename T::value_type>(item));
    }
  }
}

/// Reads JSON text as a `T`, or throws an `Error` that says what is wrong and where.
template <class T>
T read(std::string_view text) {
  try {
    return read_node<T>(Node::parse(text));
  } catch (const Mismatch& mismatch) {
    // Syntax errors already carry their place and are no `Mismatch`, so they pass by this handler.
    throw mismatch.located_in(text);
  }
}

template <class T>
std::optional<T> try_read(std::string_view text) {
  try {
    return read<T>(text);
  } catch (const Error&) {
    // The reason is lost here. Exceptions that are not an `Error` still get through.
    return std::nullopt;
  }
}

template <class T>
T from_value(const Json& value) {
  // A `Mismatch` leaves here without line and column, since its offset counts in a text written
  // only for this call.
  return read_node<T>(Node::from_value(value));
}

template <class T>
std::optional<T> try_from_value(const Json& value) {
  try {
    return from_value<T>(value);
  } catch (const Error&) {
    return std::nullopt;
  }
}

}  // namespace reva::json
