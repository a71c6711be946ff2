#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// The secrets that the desk has handed on (a proxy's login, an API key in a header or in a
/// program's environment, a keychain value read), kept so that words coming in from outside are
/// cleaned of them where they enter, and every log line as it is written (`incoming.hpp`). The
/// desk's own data and the learner's words are never cleaned.
namespace reva::secrets {

/// What stands for a secret wherever one is masked.
inline constexpr std::string_view masked = "***";
/// Shorter values would mask ordinary words; the reading of addresses still masks them there.
inline constexpr std::size_t min_secret_chars = 4;
/// A value shorter than this, or of digits or letters alone no longer than a number or a word, may
/// stand in ordinary text by chance (`test`, `study`, `2027`, `Correcthorse`): it is masked only
/// where it stands as a secret, the whole login or password of an address or the whole value of a
/// secret's setting, field or header, never inside other words.
inline constexpr std::size_t distinctive_chars = 8;
/// The most letters a word of running text has: "internationalization" has 20, and hardly a word
/// beyond it is written in English or Italian. A German compound may be longer, but a secret is
/// seldom one, and where it is, masking that word is the safe mistake: a passphrase of run-together
/// words (`correcthorsebatterystaple`, 25) is no word.
inline constexpr std::size_t longest_word_chars = 20;
/// The most digits a number of running text has: a telephone number has at most 15, a time in
/// milliseconds 13; a longer run of digits alone is no number text quotes by chance.
inline constexpr std::size_t longest_number_digits = 15;

/// Keeps `value`, without its surrounding blanks too, and its percent-decoded form, for as long as
/// the desk runs. Any thread.
void remember(std::string_view value);

}  // namespace reva::secrets
