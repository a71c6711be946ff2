#pragma once

#include <string>
#include <string_view>

namespace reva::domain::portability {

/// A text from an archive as a refusal shows it: each control character written as "\u0000", so
/// that none reaches the learner raw.
std::string escaped(std::string_view text);

}  // namespace reva::domain::portability
