#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace reva {

/// A free-form value, with its keys in byte order. Read and write it only through `json::`:
/// the library's own `parse`, `dump`, `get` and `==` are laxer than stored data allows.
using Json = nlohmann::json;

namespace json {

class Error : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

/// Of two equal keys, the later one counts.
Json parse(std::string_view text);
std::optional<Json> try_parse(std::string_view text);

/// The value at a path of keys and indexes such as "/choices/0/text"; null when there is none.
const Json& at(const Json& value, std::string_view path);

/// What stands at the path, if it has that type.
std::optional<std::string> text_at(const Json& value, std::string_view path);
std::optional<bool> bool_at(const Json& value, std::string_view path);
std::optional<std::int64_t> int_at(const Json& value, std::string_view path);
std::optional<std::uint64_t> uint_at(const Json& value, std::string_view path);
std::optional<double> number_at(const Json& value, std::string_view path);
/// The items at the path; none when it is not an array.
const Json::array_t& items_at(const Json& value, std::string_view path);

}  // namespace json
}  // namespace reva
