#pragma once

#include <string>
#include <string_view>

namespace reva {

/// `text` with every credential in it masked, wherever the text may leave the desk: the password
/// of an address's user part (`http://learner:***@proxy:3128`, also without a scheme), a user
/// part that stands alone in an address (`https://***@registry`), and the values of npm's
/// `_auth`, `_authToken` and `_password` settings, also under a `//host/:` prefix.
std::string mask_credentials(std::string_view text);

}  // namespace reva
