#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include <boost/describe.hpp>
#include <boost/mp11/algorithm.hpp>

#include "base/enums.hpp"

/// A record is a struct with a description. Its JSON keys are its fields in described order, those
/// of a described base first; a trailing underscore (`template_`) is not part of the key.
///
///     struct Frame {
///       std::string id;
///       std::optional<std::string> title;  // absent or null
///       std::uint32_t seconds = 5;
///       static constexpr json::Rules json_rules{.defaulted = "seconds"};
///     };
///     BOOST_DESCRIBE_STRUCT(Frame, (), (id, title, seconds))
namespace reva::json {

/// Where a record departs from the usual. Fields are named in lists with spaces between.
struct Rules {
  /// Fields that keep their initial value when the key is absent; "*" is all of them.
  std::string_view defaulted;
  /// Optional, list or flag fields that are not written while they are empty or false.
  std::string_view omitted_if_empty;
  /// Whether a key that is not a field is refused. Otherwise it is skipped.
  bool closed = false;
  /// For an alternative of a `std::variant`: the key and the text that tell it from the others.
  std::string_view tag_key;
  std::string_view tag;
};

/// Writes a record as a free-form value is written: its keys in byte order, at every depth.
template <class T>
struct Sorted {
  T value;
};

/// Text that is already compact JSON, written as it stands.
struct Raw {
  std::string text;
};

template <class T>
concept Record = boost::describe::has_describe_members<T>::value;

template <class T, template <class...> class Template>
inline constexpr bool is_a = false;
template <template <class...> class Template, class... Arguments>
inline constexpr bool is_a<Template<Arguments...>, Template> = true;

template <class T>
concept Text = std::convertible_to<const T&, std::string_view>;
template <class T>
concept Tuple = is_a<T, std::pair> || is_a<T, std::tuple>;
template <class T>
concept Nullable = is_a<T, std::optional> || is_a<T, std::shared_ptr>;

template <class T>
constexpr Rules rules_of() {
  if constexpr (requires { T::json_rules; }) return T::json_rules;
  return {};
}

/// The name of a type with its namespaces.
template <class T>
constexpr std::string_view qualified_name() {
  const std::string_view signature = __PRETTY_FUNCTION__;
  const auto start = signature.find("T = ") + 4;
  return signature.substr(start, signature.find_first_of(";]", start) - start);
}

constexpr std::string_view unqualified(std::string_view name) {
  return name.substr(name.rfind(':') + 1);
}

constexpr bool lists_name(std::string_view list, std::string_view name) {
  while (!list.empty()) {
    const auto end = std::min(list.find(' '), list.size());
    if (list.substr(0, end) == name) return true;
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return false;
}

/// What the reader, the writer and the type generator know of one field.
template <Record Owner, class Description>
struct Field {
  static constexpr auto pointer = Description::pointer;
  using Type = std::remove_cvref_t<decltype(std::declval<Owner&>().*pointer)>;

  static constexpr std::string_view name = Description::name;
  static constexpr std::string_view key = name.substr(0, name.find_last_not_of('_') + 1);
  static constexpr bool omitted_if_empty = lists_name(rules_of<Owner>().omitted_if_empty, key);
  static constexpr bool defaulted = lists_name(rules_of<Owner>().defaulted, key);
  static constexpr bool required =
      !(Nullable<Type> || defaulted || omitted_if_empty || rules_of<Owner>().defaulted == "*");
};

constexpr int names_in(std::string_view list) {
  return list.empty() || list == "*" ? 0 : 1 + static_cast<int>(std::ranges::count(list, ' '));
}

/// Calls `visit` once, with a `Field` for each field of the record.
template <Record T, class Visit>
constexpr decltype(auto) with_fields(Visit&& visit) {
  using namespace boost::describe;
  return [&]<template <class...> class List, class... D>(List<D...>) -> decltype(auto) {
    static_assert(
        (0 + ... + Field<T, D>::defaulted) == names_in(rules_of<T>().defaulted) &&
            (0 + ... + Field<T, D>::omitted_if_empty) == names_in(rules_of<T>().omitted_if_empty),
        "json_rules names a field that the record does not describe");
    return visit(Field<T, D>{}...);
  }(describe_members<T, mod_public | mod_inherited>{});
}

}  // namespace reva::json
