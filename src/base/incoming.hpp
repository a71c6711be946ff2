#pragma once

#include <string>
#include <string_view>

#include "base/json/value.hpp"

/// The one way words from outside come into the desk: each kind of text is cleaned by its own
/// rule as it enters, before it is shown, logged or stored. A secret is known where the desk
/// hands it on (`credentials.hpp`); what follows masks what is known, raw, percent-encoded or
/// decoded, JSON-escaped, and as Markdown reads it (backslash escapes and HTML's character
/// references), with what a reader does not see inside it passed over, and a value that ordinary
/// text may hold by chance only where it stands as a secret. The desk's own data and the learner's
/// words never pass through here.
namespace reva::incoming {

/// A tutor's work for the learner: a lesson, a chat answer, a draft, a script, a stage's answer.
/// Only the secrets the desk handed on are masked, so that an address the lesson teaches with
/// (`https://learner:pw@host`) stays as the tutor wrote it.
std::string work(std::string_view text);
/// Every string of a value that a tutor gave (a tool call's arguments), as `work` cleans a text.
void work(Json& value);

/// What a program or a server says of itself: its output and errors, a failure's words, the notes
/// on its work, a log line. As `work`, and then the login of every address in it, known or not
/// (`http://learner:***@proxy`), and the values of npm's `_auth`, `_authToken` and `_password`.
std::string report(std::string_view text);

}  // namespace reva::incoming
