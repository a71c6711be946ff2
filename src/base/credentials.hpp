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
/// and its value say it holds one (`secret_names::holds_a_secret`: `GEMINI_API_KEY`, `PGPASSWORD`,
/// `npm_config__authToken`, but not `SSH_AUTH_SOCK`, `GOOGLE_APPLICATION_CREDENTIALS` or a `PWD`
/// that holds a folder), the credentials after a scheme's word (`Bearer …`), and the login of an
/// address it holds, whatever its name.
void remember_handed_variable(std::string_view name, std::string_view value);

/// Remembers what the arguments handed to a program hold of a secret, each read as a variable is:
/// the value of an option whose name says it holds one, joined (`--api-key=…`, `PGPASSWORD=…`) or
/// in the next argument unless that is another option (`--token …`, `--pw …`), a key after `-k`
/// and a password joined to `-p` (`-pV`), the secret of a header given with `--header` or `-H`,
/// and the login of an argument that is an address. A switch (`--no-auth`, `--sort-key`) takes no
/// value, and the argument at `text_at`, the text the program is asked to read, is none.
void remember_handed_arguments(const std::vector<std::string>& arguments,
                               std::optional<std::size_t> text_at = std::nullopt);

/// Remembers the value of a header handed to a server whose name says it carries a secret
/// (`authorization`, `x-api-key`, `x-subscription-token`), and its credentials without the scheme
/// that leads them (`Bearer …`). A header of another name (`anthropic-version`) is no secret.
void remember_handed_header(std::string_view name, std::string_view value);

/// Where the user part of `address`, the text after its `://` (or a word with no scheme), ends: at
/// its last `@` but one that begins a part of its path (`/@scope`). Nothing where it has none.
std::optional<std::size_t> login_end(std::string_view address);

}  // namespace reva
