/*
 * Lists voices, chooses among them and speaks, each time by running `espeak-ng` anew where the
 * program is needed. A caller takes the list from `voices`, picks from it with `find_voice` and
 * hands the voice's id to `speak`. Nothing is kept between calls, and a failed run becomes a
 * `Refusal` that carries the program's own error text.
 */
#include "platform/linux/espeak.hpp"

#include <algorithm>
#include <cmath>

#include "base/error.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "system/processes/process.hpp"

namespace reva::platform::espeak {
namespace {

constexpr double usual_words_per_minute = 175;
constexpr std::chrono::hours longest_speech{1};

std::string run(std::vector<std::string> args, const process::RunOptions& options) {
  auto done = process::run({"espeak-ng", std::move(args)}, options);
  if (!done.ok()) throw Refusal("espeak-ng failed: {}", text::trim(unicode::lossy(done.errors)));
  return std::move(done.output);
}

// "en-gb" gives "en"; a tag without a hyphen comes back whole.
std::string_view language_of(std::string_view tag) { return tag.substr(0, tag.find('-')); }

}  // namespace

std::vector<Voice> voices(const std::stop_token& stop) {
  const auto table = run({"--voices"}, {.stop = stop});
  std::vector<Voice> found;
  for (const auto row : text::lines(table)) {
    // Priority, language, gender, name, file.
    const auto columns = text::words(row);
    // The heading does not start with a number, so this drops it along with rows that are too
    // short.
    if (columns.size() < 5 || !text::parse<int>(columns[0])) continue;
    const Voice voice{.id = std::string{columns[4]},
                      .name = text::replace_all(columns[3], "_", " "),
                      .lang = std::string{columns[1]}};
    // The "+f3" suffix selects a female variant of the same voice, so both entries share one voice
    // file.
    if (language_of(voice.lang) == "en") {
      found.push_back({voice.id, voice.name + ", male", voice.lang});
      found.push_back({voice.id + "+f3", voice.name + ", female", voice.lang});
    } else {
      found.push_back(voice);
    }
  }
  // Whoever takes the first English voice should get a common accent.
  std::ranges::stable_partition(found, [](const Voice& voice) {
    return lists::one_of(voice.lang, {"en-gb", "en-us"});
  });
  return found;
}

// The result refers into `voices`, so the list must outlive it. The tries run from exact to loose:
// "de-AT" is lowered to "de-at", and if no voice has that tag, the first one whose language is
// "de" is taken.
const Voice& find_voice(const std::vector<Voice>& voices, const std::optional<std::string>& name,
                        std::string_view lang) {
  const auto tag = lang.empty() ? "en" : text::ascii_lower(lang);
  const auto language = [](const Voice& voice) { return language_of(voice.lang); };
  for (const Voice* found :
       {lists::find(voices, name, &Voice::name), lists::find(voices, tag, &Voice::lang),
        lists::find(voices, language_of(tag), language)}) {
    if (found != nullptr) return *found;
  }
  throw Refusal("espeak-ng has no voice for {}", text::quoted(lang));
}

void speak(const std::string& text, const std::string& voice_id, double rate,
           const std::stop_token& stop) {
  // A rate of 1 gives 175 words a minute; 3 is held to 2.5, and 437.5 rounds to 438.
  const auto speed = std::lround(usual_words_per_minute * std::clamp(rate, 0.5, 2.5));
  // The text goes through standard input, so its length is not bound by the limit on arguments and
  // a leading hyphen is not read as an option. "-b 1" declares it to be UTF-8.
  run({"-v", voice_id, "-s", std::to_string(speed), "-b", "1", "--stdin"},
      {.input = text, .limit = longest_speech, .stop = stop});
}

}  // namespace reva::platform::espeak
