#pragma once

namespace reva::platform {

/// Branch on this rather than on the preprocessor, so that both sides are always compiled.
#ifdef __APPLE__
inline constexpr bool is_macos = true;
#else
inline constexpr bool is_macos = false;
#endif

}  // namespace reva::platform
