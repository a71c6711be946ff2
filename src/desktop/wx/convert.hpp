/*
 * Converts text, sizes and rectangles between the platform layer's types and those of wxWidgets.
 */
#pragma once

#include <string>
#include <string_view>

#include <wx/gdicmn.h>
#include <wx/string.h>

#include "platform/window.hpp"

namespace reva::desktop {

inline wxString to_wx(std::string_view text) {
  // The length is passed because a view need not end in NUL; invalid UTF-8 gives an empty string.
  return wxString::FromUTF8(text.data(), text.size());
}
inline wxSize to_wx(platform::Size size) { return {size.width, size.height}; }
inline wxRect to_wx(platform::Rect rect) { return {rect.x, rect.y, rect.width, rect.height}; }

inline platform::Rect from_wx(const wxRect& rect) {
  return {rect.x, rect.y, rect.width, rect.height};
}

}  // namespace reva::desktop
