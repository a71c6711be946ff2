/*
 * Chooses at compile time how each C++ type becomes JSON and drives a `Writer` with it. `write`
 * makes the writer, `write_to` picks the form by type and calls itself for whatever the value
 * contains, and records go through `write_record` and `write_field`. `to_value` and `same` are
 * built on the resulting text, so a change of form reaches them too.
 */
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json/record.hpp"
#include "base/json/value.hpp"

namespace reva::json {

/// Lays JSON text out. Fingerprints are digests of what this writes, so its forms never change.
class Writer {
 public:
  enum class Layout { Compact, Pretty };
  explicit Writer(Layout layout) : layout_(layout) {}

  // Neither checked nor escaped: the caller must pass one complete JSON value.
  void verbatim(std::string_view json) { text_ += json; }
  void string(std::string_view value);
  void integer(std::int64_t value);
  void integer(std::uint64_t value);
  void real(double value);
  void free_form(const Json& value);

  void open(char bracket);
  void item();
  void key(std::string_view name);
  void close(char bracket);

  /// Room for this many bytes of text, when the caller knows roughly how much will follow.
  void reserve(std::size_t bytes) { text_.reserve(bytes); }
  // Moves the text out, so it is the last call on a writer.
  std::string take() { return std::move(text_); }

 private:
  void break_line();
  template <std::integral T>
  void append_number(T value);

  Layout layout_;
  std::string text_;
  std::size_t depth_ = 0;
  // True from `open` until the first `item` or `close`; it tells whether a comma is due.
  bool just_opened_ = false;
};

// Declared ahead because `write_to` needs `to_value` for `Sorted`, while `to_value` itself writes.
template <class T>
Json to_value(const T& value);

template <class T>
void write_to(Writer& out, const T& value);

// JSON keys are strings, so an integer key 7 becomes "7"; members still follow the map's own
// order, with 2 before 10.
template <class Key>
std::string key_text(const Key& key) {
  if constexpr (NamedEnum<Key>) {
    return enums::name(key);
  } else if constexpr (std::integral<Key>) {
    return std::to_string(key);
  } else {
    return std::string{key};
  }
}

template <class F, class T>
void write_field(Writer& out, const T& record) {
  const auto& value = record.*F::pointer;
  using Type = typename F::Type;
  // For a bool, empty means false. The test precedes `out.key`, since a key once written needs a
  // value.
  if constexpr (F::omitted_if_empty && (Nullable<Type> || std::same_as<Type, bool>)) {
    if (!value) return;
  } else if constexpr (F::omitted_if_empty) {
    if (value.empty()) return;
  }
  out.key(F::key);
  write_to(out, value);
}

template <Record T>
void write_record(Writer& out, const T& record) {
  out.open('{');
  // The tag comes before the fields, and only where the record's rules give a tag key.
  if constexpr (constexpr Rules rules = rules_of<T>(); !rules.tag_key.empty()) {
    out.key(rules.tag_key);
    out.string(rules.tag);
  }
  with_fields<T>([&]<class... F>(F...) { (write_field<F>(out, record), ...); });
  out.close('}');
}

// The order of the branches counts. `bool` is also an unsigned integral type and would be written
// as a number if it came later; text and maps are ranges too and must be caught before the last
// branch. A `float` matches none of them and does not compile.
template <class T>
void write_to(Writer& out, const T& value) {
  if constexpr (std::same_as<T, Json>) {
    out.free_form(value);
  } else if constexpr (std::same_as<T, Raw>) {
    out.verbatim(value.text);
  } else if constexpr (std::same_as<T, std::nullptr_t> || std::same_as<T, std::monostate>) {
    out.verbatim("null");
  } else if constexpr (std::same_as<T, bool>) {
    out.verbatim(value ? "true" : "false");
  } else if constexpr (std::signed_integral<T>) {
    out.integer(std::int64_t{value});
  } else if constexpr (std::unsigned_integral<T>) {
    out.integer(std::uint64_t{value});
  } else if constexpr (std::same_as<T, double>) {
    out.real(value);
  } else if constexpr (Text<T>) {
    out.string(value);
  } else if constexpr (NamedEnum<T>) {
    out.string(enums::name(value));
  } else if constexpr (Record<T>) {
    write_record(out, value);
  } else if constexpr (Nullable<T>) {
    value ? write_to(out, *value) : out.verbatim("null");
  } else if constexpr (is_a<T, Sorted>) {
    // Going through `Json` puts the keys in byte order at every depth, at the cost of writing and
    // parsing the value once more.
    out.free_form(to_value(value.value));
  } else if constexpr (is_a<T, std::variant>) {
    // Only the alternative's value is written, not which alternative it was.
    std::visit([&](const auto& alternative) { write_to(out, alternative); }, value);
  } else if constexpr (Tuple<T>) {
    out.open('[');
    std::apply([&](const auto&... item) { ((out.item(), write_to(out, item)), ...); }, value);
    out.close(']');
  } else if constexpr (is_a<T, std::map>) {
    out.open('{');
    // `key` calls `item` itself, so a second call here would double the comma.
    for (const auto& [key, member] : value) out.key(key_text(key)), write_to(out, member);
    out.close('}');
  } else {
    static_assert(std::ranges::range<T>, "no JSON form: is its BOOST_DESCRIBE line missing?");
    out.open('[');
    for (const auto& item : value) out.item(), write_to(out, item);
    out.close(']');
  }
}

/// Compact text: no white space, a record's keys in declared order, a `Json`'s in byte order.
template <class T>
std::string write(const T& value, Writer::Layout layout = Writer::Layout::Compact) {
  Writer out{layout};
  write_to(out, value);
  return out.take();
}

/// Indented by two spaces, with no final line break.
template <class T>
std::string pretty(const T& value) {
  return write(value, Writer::Layout::Pretty);
}

// What the text loses is lost here as well: an infinite double comes back as null.
template <class T>
Json to_value(const T& value) {
  return parse(write(value));
}

/// Equality as stored data knows it: `1` is not `1.0`.
template <class T>
bool same(const T& left, const T& right) {
  // Two NaNs are the same, both being `null`, while 0.0 and -0.0 differ.
  return write(left) == write(right);
}

}  // namespace reva::json
