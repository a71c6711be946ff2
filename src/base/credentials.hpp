#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reva {

/// `address`, a value that is one address and nothing else, shown: all from its `://` to its last
/// `@` masked, whatever lies between, and then as `incoming::report` cleans any text.
std::string mask_address(std::string_view address);

/// Remembers the secret of the login in `address` (`secrets::remember`): its password, or a user
/// part that stands alone after a scheme, which may be a token.
void remember_login(std::string_view address);

/// Remembers what a variable handed to a program holds of a secret: its whole value where its name
/// says it holds one (`secret_names::names_a_secret`: `GEMINI_API_KEY`, `PGPASSWORD`,
/// `npm_config__authToken`, but not `SSH_AUTH_SOCK` or `GOOGLE_APPLICATION_CREDENTIALS`), and the
/// login of an address it holds, whatever its name.
void remember_handed_variable(std::string_view name, std::string_view value);

/// Remembers what the arguments handed to a program hold of a secret, read as a variable is: the
/// value of an option whose name says it holds one (`--api-key=…`, `--token …`, `PGPASSWORD=…`),
/// and the login of an argument that is an address.
void remember_handed_arguments(const std::vector<std::string>& arguments);

/// Remembers the value of a header handed to a server whose name says it carries a secret
/// (`authorization`, `x-api-key`, `x-subscription-token`), and its credentials without the scheme
/// that leads them (`Bearer …`). A header of another name (`anthropic-version`) is no secret.
void remember_handed_header(std::string_view name, std::string_view value);

/// Where the user part of `address`, the text after its `://` (or a word with no scheme), ends: at
/// its last `@` but one that begins a part of its path (`/@scope`). Nothing where it has none.
std::optional<std::size_t> login_end(std::string_view address);

}  // namespace reva
