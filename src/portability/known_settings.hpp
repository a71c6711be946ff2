#pragma once

#include <string_view>

namespace reva::domain::portability {

/// Whether this build keeps a setting under this key: one that it reads or writes, or one that an
/// earlier desk kept and this one keeps as history.
bool known_setting(std::string_view key);

}  // namespace reva::domain::portability
