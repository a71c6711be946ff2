/*
 * Looks values up in free-form JSON by path, giving null, an empty optional or an empty list where
 * nothing suitable stands. `at` takes one step at a time through `child`; the typed readers test
 * what it found before converting it, as the library's own `get` would convert between number
 * types without complaint.
 */
#include "base/json/value.hpp"

#include <utility>

#include "base/json/document.hpp"
#include "base/text.hpp"

namespace reva::json {
namespace {

// The parent decides what a step means: "0" is an index into `[7]` but a key of `{"0": 7}`. In a
// number or a string `find` gives `end()`, so a path leading past one ends in null.
const Json* child(const Json& parent, std::string_view step) {
  if (parent.is_array()) {
    const auto index = text::parse<std::size_t>(step);
    return index && *index < parent.size() ? &parent[*index] : nullptr;
  }
  const auto member = parent.find(step);
  return member == parent.end() ? nullptr : &*member;
}

template <class T>
std::optional<T> as_if(bool fits, const Json& value) {
  return fits ? std::optional<T>{value.get<T>()} : std::nullopt;
}

}  // namespace

Json parse(std::string_view text) { return Node::parse(text).to_value(); }

std::optional<Json> try_parse(std::string_view text) {
  try {
    return std::optional<Json>{std::in_place, parse(text)};
  } catch (const Error&) {
    return std::nullopt;
  }
}

const Json& at(const Json& value, std::string_view path) {
  // Static because `at` returns a reference, which must outlive the call.
  static const Json nothing;
  if (path.empty()) return value;
  const Json* reached = &value;
  for (const auto step : text::split(text::strip_prefix(path, "/").value_or(path), "/")) {
    reached = child(*reached, step);
    if (reached == nullptr) return nothing;
  }
  return *reached;
}

std::optional<std::string> text_at(const Json& value, std::string_view path) {
  const auto& found = at(value, path);
  return as_if<std::string>(found.is_string(), found);
}

std::optional<bool> bool_at(const Json& value, std::string_view path) {
  const auto& found = at(value, path);
  return as_if<bool>(found.is_boolean(), found);
}

std::optional<std::int64_t> int_at(const Json& value, std::string_view path) {
  const auto& found = at(value, path);
  // 9223372036854775808 is held unsigned and also counts as an integer; `get` would wrap it to a
  // negative number.
  const bool too_large =
      found.is_number_unsigned() && !std::in_range<std::int64_t>(found.get<std::uint64_t>());
  return as_if<std::int64_t>(found.is_number_integer() && !too_large, found);
}

std::optional<std::uint64_t> uint_at(const Json& value, std::string_view path) {
  const auto& found = at(value, path);
  // The unsigned test comes first: read as signed, a value above the signed range would look
  // negative and be refused.
  const bool fits =
      found.is_number_unsigned() || (found.is_number_integer() && found.get<std::int64_t>() >= 0);
  return as_if<std::uint64_t>(fits, found);
}

std::optional<double> number_at(const Json& value, std::string_view path) {
  const auto& found = at(value, path);
  return as_if<double>(found.is_number(), found);
}

const Json::array_t& items_at(const Json& value, std::string_view path) {
  static const Json::array_t none;
  const auto& found = at(value, path);
  return found.is_array() ? found.get_ref<const Json::array_t&>() : none;
}

}  // namespace reva::json
