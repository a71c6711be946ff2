#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "base/json/record.hpp"

/// Speech through the `espeak-ng` program.
namespace reva::platform::espeak {

struct Voice {
  std::string id;
  std::string name;
  std::string lang;
};
BOOST_DESCRIBE_STRUCT(Voice, (), (id, name, lang))

/// The English ones come as a male and a female voice, for dialogues.
std::vector<Voice> voices(const std::stop_token& stop);

/// The voice of that name, else one for the language tag; English when neither is given.
const Voice& find_voice(const std::vector<Voice>& voices, const std::optional<std::string>& name,
                        std::string_view lang);

/// Returns when all is said. A rate of 1 is the usual speed.
void speak(const std::string& text, const std::string& voice_id, double rate,
           const std::stop_token& stop);

}  // namespace reva::platform::espeak
