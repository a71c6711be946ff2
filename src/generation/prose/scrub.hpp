#pragma once

#include <string>
#include <string_view>

namespace reva::prose {

/// Replaces each em dash and spaced en dash by a comma, a space or nothing, as its neighbours
/// ask. Code is left alone.
std::string scrub(std::string_view markdown);

}  // namespace reva::prose
