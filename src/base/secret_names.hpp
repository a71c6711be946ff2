#pragma once

#include <string>
#include <string_view>
#include <vector>

/// The one reading of whether what a name holds is a secret: a variable handed to a program, an
/// argument of its command, a header sent to a server, a field in a text that comes in. A secret
/// is a name and a value: `PWD` names a secret's word, but what it holds is a folder.
namespace reva::secret_names {

/// The words of `name` in lower case, split at each byte that is not a letter or a digit and where
/// a capital begins a word (`apiKey`, `APIKey`), and each word that joins a secret's word onto
/// another (`PGPASSWORD`, `authtoken`, `SSHKEY`, `TOKENVALUE`) split there:
/// `CLAUDE_CODE_OAUTH_TOKEN`, `x-api-key`.
std::vector<std::string> words(std::string_view name);

/// Whether `name` says it holds a secret: one of its words is a word people name a secret by
/// (`key`, `token`, `secret`, `password`, `pass`, `pwd`, `pw`, `passphrase`, `pat`, `auth`,
/// `credential`, `cookie`, `webhook`), also with digits after it or as a plural (`PASSWORD2`,
/// `API_KEYS`), and no word after the last such says instead where the secret lives or how it is
/// used (`…_FILE`, `_PATH`, `_DIR`, `_STORE_…`, `_SOCK`, `_TYPE`, `_TIMEOUT`, `_BUDGET`, `_ENV`,
/// `_URL` but a webhook's, `_ID`, and `…_CREDENTIALS`, which names a file of them). A sort key or
/// a count of tokens (`max_tokens`) is none, nor a switch that turns a secret off (`--no-auth`).
bool names_a_secret(std::string_view name);

/// Whether `name` says so by itself, wherever it stands: as `names_a_secret`, and more than a word
/// that text also gives ordinary things (`key`, `pass`, `token`, `secret`, `auth`, `pat`). So
/// `apiKey`, `x-api-key`, `DB_PASS` and `password` do, and the `key` of `{"key": …}` does not.
bool names_a_secret_plainly(std::string_view name);

/// Whether a variable, an option or a header of this name that holds this value holds a secret:
/// `names_a_secret`, and its value is none of what such a name may hold instead: the name of a
/// variable or a reference to one (`LOCAL_API_KEY`, `$HOME`), a folder's or a file's path, a
/// switch's word (`true`, `off`), or a number, unless the name is a password's (`PIN_PASSCODE`).
/// So `DB_PWD=Vq7rLm2x` holds one, and `PWD=/home/learner` and `--token-budget 20000` not.
bool holds_a_secret(std::string_view name, std::string_view value);

/// Whether the word that `before_colon` ends with is the scheme of an address that names a mailbox
/// (`mailto:`, `sip:`, `xmpp:`), so that what follows its colon is a mailbox, not a password.
bool names_a_mailbox(std::string_view before_colon);

}  // namespace reva::secret_names
