/*
 * Names the program and its version once, as compile-time constants for other code to share.
 */
#pragma once

#include <string_view>

namespace reva::product {

inline constexpr std::string_view name = "Vellacord Reva";
inline constexpr std::string_view program = "vellacord-desk";
inline constexpr std::string_view identifier = "com.halvenmoor.vellacord-desk";
inline constexpr std::string_view version = "0.3.0";

}  // namespace reva::product
