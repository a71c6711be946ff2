#pragma once

#include <string_view>

#include "base/files.hpp"

namespace reva::test {

/// A stand-in for Piper on the sandbox's `PATH` that speaks with espeak-ng, a female voice for
/// most models and a male one for those whose name has "joe" or "male" in it. It appends each
/// model it is given to ~/piper-calls, and waits while ~/piper-hold exists.
fs::path install_piper();
/// The two files of a Piper voice, as a download leaves them.
void place_piper_voice(const fs::path& folder, std::string_view id);

}  // namespace reva::test
