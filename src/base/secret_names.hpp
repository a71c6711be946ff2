#pragma once

#include <string>
#include <string_view>
#include <vector>

/// The one reading of whether a name says that what it holds is a secret: a variable handed to a
/// program, an argument of its command, a header sent to a server, a field in a text that comes in.
namespace reva::secret_names {

/// The words of `name` in lower case, split at each byte that is not a letter or a digit and where
/// a capital begins a word (`apiKey`, `APIKey`), and each word that joins a secret's word onto
/// another (`PGPASSWORD`, `authtoken`) split there: `CLAUDE_CODE_OAUTH_TOKEN`, `x-api-key`.
std::vector<std::string> words(std::string_view name);

/// Whether `name` says it holds a secret: one of its words is a word people name a secret by
/// (`key`, `token`, `secret`, `password`, `pass`, `pwd`, `passphrase`, `pat`, `auth`,
/// `credential`), and its last word does not say instead where the secret lives or how it is used
/// (`…_FILE`, `_PATH`, `_DIR`, `_SOCK`, `_TYPE`, `_TIMEOUT`, `_MS`, `_BACKEND`, `_SERVICE`,
/// `_URL`, `_ID`, and `…_CREDENTIALS`, which names a file of them).
bool names_a_secret(std::string_view name);

/// Whether `name` says so by itself, wherever it stands: as `names_a_secret`, and more than a word
/// that text also gives ordinary things (`key`, `pass`, `token`, `secret`, `auth`, `pat`). So
/// `apiKey`, `x-api-key`, `DB_PASS` and `password` do, and the `key` of `{"key": …}` does not.
bool names_a_secret_plainly(std::string_view name);

/// Whether the word that `before_colon` ends with is the scheme of an address that names a mailbox
/// (`mailto:`, `sip:`, `xmpp:`), so that what follows its colon is a mailbox, not a password.
bool names_a_mailbox(std::string_view before_colon);

}  // namespace reva::secret_names
