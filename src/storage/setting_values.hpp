#pragma once

#include <string_view>

/// What the values of many settings are, for their declarations to name.
namespace reva::db::values {

/// "1": something that has happened once.
bool flag(std::string_view value);
/// "1" or "0".
bool yes_or_no(std::string_view value);
/// One line of text: no control character, and none that turns the text around it.
bool line(std::string_view value);
/// Text of several lines: as a line, with line breaks and tabs.
bool text(std::string_view value);
/// A whole number, 0 or more, in decimal.
bool count(std::string_view value);
/// A number of dollars or the like, 0 or more, as the desk writes a double.
bool amount(std::string_view value);
/// A moment as the desk writes one, in RFC 3339.
bool time(std::string_view value);
/// A JSON text that the desk's reader takes.
bool json(std::string_view value);

}  // namespace reva::db::values
