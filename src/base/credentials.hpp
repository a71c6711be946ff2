#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace reva {

/// `text` with every credential in it masked, wherever the text may leave the desk: each secret
/// that the desk has read (`secrets::remember`), wherever it stands, and then the password
/// of an address's user part (`http://learner:***@proxy:3128`, also without a scheme), a user
/// part that stands alone in an address (`https://***@registry`), and the values of npm's
/// `_auth`, `_authToken` and `_password` settings, also under a `//host/:` prefix.
/// A password is found by a reading that needs no parser to succeed, so that an address that no
/// reader takes still shows none: all to the last `@` of the address (`login_end`), and where the
/// address holds no `@`, what follows the host's colon unless it is a port (`http://learner:***`).
/// A space may be part of a password: where the `@` of its word leaves a bare word for a host, or
/// none follows, the login runs on to the last `@` of the line before the quote that closes it.
std::string mask_credentials(std::string_view text);

/// `address`, a value that is one address and nothing else, shown: all from its `://` to its last
/// `@` masked, whatever lies between, and then as `mask_credentials` masks any text.
std::string mask_address(std::string_view address);

/// Remembers the secret of the login in `address` (`secrets::remember`): its password, or a user
/// part that stands alone after a scheme, which may be a token.
void remember_login(std::string_view address);

/// Remembers what a variable handed to a program holds of a secret: its whole value where its name
/// says it holds one (a key, token, secret, password or credential, as in `GEMINI_API_KEY`,
/// `CLAUDE_CODE_OAUTH_TOKEN` or `npm_config__authToken`, but not a file, folder or socket named so,
/// as `SSH_AUTH_SOCK`), and the login of an address it holds, whatever its name.
void remember_handed_variable(std::string_view name, std::string_view value);

/// Remembers the value of a header handed to a server whose name says it carries a secret
/// (`authorization`, `x-api-key`, `x-subscription-token`), and its credentials without the scheme
/// that leads them (`Bearer …`). A header of another name (`anthropic-version`) is no secret.
void remember_handed_header(std::string_view name, std::string_view value);

/// Where the user part of `address`, the text after its `://` (or a word with no scheme), ends: at
/// its last `@` but one that begins a part of its path (`/@scope`). Nothing where it has none.
std::optional<std::size_t> login_end(std::string_view address);

}  // namespace reva
