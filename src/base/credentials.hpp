#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace reva {

/// `text` with every credential in it masked, wherever the text may leave the desk: the password
/// of an address's user part (`http://learner:***@proxy:3128`, also without a scheme), a user
/// part that stands alone in an address (`https://***@registry`), and the values of npm's
/// `_auth`, `_authToken` and `_password` settings, also under a `//host/:` prefix.
/// A password is found by a reading that needs no parser to succeed, so that an address that no
/// reader takes still shows none: all to the last `@` of the address (`login_end`), and where the
/// address holds no `@`, what follows the host's colon unless it is a port (`http://learner:***`).
std::string mask_credentials(std::string_view text);

/// Where the user part of `address`, the text after its `://` (or a word with no scheme), ends: at
/// its last `@` but one that begins a part of its path (`/@scope`). Nothing where it has none.
std::optional<std::size_t> login_end(std::string_view address);

}  // namespace reva
