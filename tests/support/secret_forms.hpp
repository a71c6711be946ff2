#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace reva::test {

/// A secret as a tutor may write it in a lesson or a chat, which the page reads as Markdown, and
/// `how` it is written there.
struct WrittenForm {
  std::string_view how;
  std::string text;
};

/// The ways of writing `secret` that the page still shows as `secret`, other than as it stands:
/// its punctuation escaped with a backslash, each character as a decimal and as a hexadecimal
/// HTML reference, its punctuation as references by name, and with a zero-width space, a soft
/// hyphen or a word joiner inside. A way that writes `secret` as it stands is left out.
std::vector<WrittenForm> written_forms(std::string_view secret);

}  // namespace reva::test
