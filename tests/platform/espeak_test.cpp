#include "platform/linux/espeak.hpp"

#include <gmock/gmock.h>

#include "support/sandbox.hpp"

namespace reva::platform::espeak {
namespace {

TEST(Espeak, FindsAVoiceByNameThenByLanguageAndQuotesALanguageItHasNone) {
  const std::vector<Voice> voices{{"gmw/en-GB", "English", "en-gb"}, {"gmw/de", "German", "de"}};
  EXPECT_EQ(find_voice(voices, "German", "en").id, "gmw/de");
  EXPECT_EQ(find_voice(voices, std::nullopt, "DE-AT").id, "gmw/de");
  EXPECT_EQ(find_voice(voices, std::nullopt, "").id, "gmw/en-GB");
  EXPECT_EQ(test::error_of([&] { find_voice(voices, std::nullopt, "xx\x1b[31m\n"); }),
            "espeak-ng has no voice for xx\\u001b[31m\\u000a");
}

}  // namespace
}  // namespace reva::platform::espeak
