#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/json/value.hpp"

/// The secrets that the desk has handed on (a proxy's login, an API key in a header or in a
/// program's environment, a keychain value read), kept so that words coming in from outside are
/// cleaned of them where they enter, and every log line as it is written (`mask_credentials`
/// begins with `mask_secrets`). The desk's own data and the learner's words are never cleaned.
namespace reva::secrets {

/// Shorter values would mask ordinary words; the reading of addresses still masks them there.
inline constexpr std::size_t min_secret_chars = 4;
/// A value shorter than this, or of digits or letters alone, may stand in ordinary text by chance
/// (`test`, `study`, `2027`): it is masked only where it stands as a secret, the whole login or
/// password of an address or the whole value of a key's field or header, never inside other words.
inline constexpr std::size_t distinctive_chars = 8;

/// Keeps `value`, without its surrounding blanks too, and its percent-decoded form, for as long as
/// the desk runs. Any thread.
void remember(std::string_view value);

/// `text` with every secret remembered masked, as it stands, percent-encoded in either case of hex
/// or percent-decoded, and where it is written as a JSON string would write it; one that ordinary
/// text may hold by chance only where it stands as a secret.
std::string mask_secrets(std::string_view text);

/// Every string in `value`, one that came in from outside, masked as `mask_secrets` masks a text.
void mask_strings(Json& value);

}  // namespace reva::secrets
