/*
 * Small searches and copies over ranges. `contains` and `find` compare a projection of each item,
 * by default the item itself; `map` and `filter` build new vectors and leave their input alone.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <type_traits>
#include <vector>

/// The few range helpers that the standard library of our oldest compiler lacks.
namespace reva::lists {

template <class Range, class Value, class Projection = std::identity>
bool contains(const Range& range, const Value& value, Projection key = {}) {
  return std::ranges::any_of(range,
                             [&](const auto& item) { return std::invoke(key, item) == value; });
}

/// The first item whose `key` equals `value`, or null.
template <class Range, class Value, class Projection = std::identity>
auto find(Range& range, const Value& value, Projection key = {}) {
  const auto found = std::ranges::find_if(
      range, [&](const auto& item) { return std::invoke(key, item) == value; });
  // Points into the range itself, so it is valid only as long as the range keeps that item in
  // place.
  return found == std::ranges::end(range) ? nullptr : &*found;
}

template <class Range, class Function>
auto map(const Range& range, Function function) {
  using Item = std::ranges::range_reference_t<const Range>;
  // References are stripped, so a function returning a reference yields copies.
  std::vector<std::remove_cvref_t<std::invoke_result_t<Function&, Item>>> results;
  for (const auto& item : range) results.push_back(std::invoke(function, item));
  return results;
}

template <class Range, class Predicate>
auto filter(const Range& range, Predicate keep) {
  std::vector<std::ranges::range_value_t<Range>> kept;
  for (const auto& item : range) {
    if (std::invoke(keep, item)) kept.push_back(item);
  }
  return kept;
}

// `more` must not be `list` itself: `insert` does not allow iterators into its own vector.
template <class T, class Range>
void append(std::vector<T>& list, const Range& more) {
  list.insert(list.end(), std::ranges::begin(more), std::ranges::end(more));
}

// Compares exactly, case included.
inline bool one_of(std::string_view value, std::initializer_list<std::string_view> allowed) {
  return contains(allowed, value);
}

}  // namespace reva::lists
