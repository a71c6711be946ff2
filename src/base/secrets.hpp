#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// The secrets that the desk has read (a proxy's password, an API key, a keychain value), kept so
/// that no text leaves the desk with one in it. A secret is remembered where it is read, and every
/// text that leaves is cleaned of all of them (`mask_credentials` begins with `mask_secrets`).
namespace reva::secrets {

/// Shorter values would mask ordinary words; the reading of addresses still masks them there.
inline constexpr std::size_t min_secret_chars = 4;

/// Keeps `value`, without its surrounding blanks too, and its percent-decoded form, for as long as
/// the desk runs. Any thread.
void remember(std::string_view value);

/// `text` with every secret remembered masked, as it stands, percent-encoded in either case of hex
/// or percent-decoded, and where it is written as a JSON string would write it.
std::string mask_secrets(std::string_view text);

/// `json` with every secret remembered masked inside its strings, so that it stays JSON.
std::string mask_secrets_in_json(std::string_view json);

}  // namespace reva::secrets
