#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/describe.hpp>
#include <boost/mp11/algorithm.hpp>

/// A described enumeration has one spelling for JSON, SQL and messages: `NeedsReview` is
/// "needs_review". For another, declare `constexpr Spelling spelling(TheEnum)` beside it.
namespace reva {

enum class Spelling { Snake, Kebab, Verbatim };

template <class E>
concept NamedEnum = boost::describe::has_describe_enumerators<E>::value;

namespace enums {

template <NamedEnum E>
struct Entry {
  E value;
  std::string name;
};

std::string spell(std::string_view enumerator, Spelling spelling);

/// Every value with its name, in declared order.
template <NamedEnum E>
const std::vector<Entry<E>>& entries() {
  static const auto table = [] {
    auto how = Spelling::Snake;
    if constexpr (requires { spelling(E{}); }) how = spelling(E{});
    std::vector<Entry<E>> found;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto enumerator) {
      found.push_back({enumerator.value, spell(enumerator.name, how)});
    });
    return found;
  }();
  return table;
}

template <NamedEnum E>
std::vector<std::string_view> names() {
  std::vector<std::string_view> found;
  for (const auto& entry : entries<E>()) found.push_back(entry.name);
  return found;
}

template <NamedEnum E>
const std::string& name(E value) {
  for (const auto& entry : entries<E>()) {
    if (entry.value == value) return entry.name;
  }
  throw std::logic_error("an enumerator is missing from its description");
}

template <NamedEnum E>
std::optional<E> parse(std::string_view name) {
  for (const auto& entry : entries<E>()) {
    if (entry.name == name) return entry.value;
  }
  return std::nullopt;
}

}  // namespace enums
}  // namespace reva
