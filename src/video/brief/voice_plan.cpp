// Which voice narrates a video: the learner's choice when it is installed, else the best one the
// desk has, with a note that says why.

#include <fmt/format.h>

#include "base/text.hpp"
#include "video/brief/brief.hpp"

namespace reva::video::brief {
namespace {

// Null when no engine has this id. The pointer leads into `audio.engines`, so it is good only as
// long as that status is.
const audio::EngineStatus* engine_of(const audio::AudioStatus& audio, std::string_view id) {
  const auto found = std::ranges::find(audio.engines, id, &audio::EngineStatus::id);
  return found == audio.engines.end() ? nullptr : &*found;
}

// Being installed isn't enough: the voice's engine must also be listed and ready. The system's own
// voices are ruled out for narration, even when the learner chose one.
bool usable(const audio::AudioStatus& audio, const audio::VoiceStatus& voice) {
  if (!voice.installed || voice.engine == "system") return false;
  const auto* engine = engine_of(audio, voice.engine);
  return engine != nullptr && engine->ready;
}

std::string joined(const std::string& note, std::string_view more) {
  return note.empty() ? std::string{more} : note + " " + std::string{more};
}

VoiceReady ready(const audio::VoiceStatus& voice, std::optional<std::string> note) {
  // The fourth value marks Kokoro Heart, the voice `voice_plan` prefers when the learner's choice
  // can't be used.
  return {voice.engine, voice.id, voice.label, voice.engine == "kokoro" && voice.id == "af_heart",
          std::move(note)};
}

}  // namespace

// Tries the learner's choice, then Kokoro Heart, then an English voice from VibeVoice, then one
// from Piper, and takes the first that is usable. `note` starts empty and gets a sentence only
// when a choice was made and passed over; every later answer carries that sentence along.
VoicePlan voice_plan(const audio::AudioStatus& audio, const std::optional<std::string>& chosen) {
  std::string note;
  // A choice that is blank after trimming counts as no choice, so no note complains about it.
  const auto wanted = text::trimmed(chosen.value_or(""));
  if (!wanted.empty()) {
    const auto voice = std::ranges::find(audio.voices, wanted, &audio::VoiceStatus::id);
    if (voice != audio.voices.end() && usable(audio, *voice)) return ready(*voice, std::nullopt);
    if (voice != audio.voices.end()) {
      const auto* engine = engine_of(audio, voice->engine);
      note = fmt::format("The voice you chose, {} ({}), isn't installed.", voice->label,
                         engine ? engine->label : voice->engine);
    } else {
      note = "The voice you chose isn't one Vellacord knows.";
    }
  }
  const auto heart = std::ranges::find_if(audio.voices, [](const audio::VoiceStatus& voice) {
    return voice.engine == "kokoro" && voice.id == "af_heart";
  });
  if (heart != audio.voices.end() && usable(audio, *heart)) {
    // Without a refused choice there is nothing to explain, so the note stays away. With one, the
    // learner reads why it was passed over and then what is used instead.
    return ready(*heart, note.empty()
                             ? std::nullopt
                             : std::optional{joined(note, "The narration uses Kokoro Heart.")});
  }
  // The order of this list is the ranking. Within an engine the first match in the status's own
  // order wins, and the prefix test also admits a language such as "English (UK)".
  for (const auto* engine : {"vibevoice", "piper"}) {
    const auto best = std::ranges::find_if(audio.voices, [&](const audio::VoiceStatus& voice) {
      return voice.engine == engine && voice.language.starts_with("English") &&
             usable(audio, voice);
    });
    if (best == audio.voices.end()) continue;
    const auto* found = engine_of(audio, best->engine);
    return ready(*best,
                 joined(note, fmt::format("Kokoro isn't installed, so the narration uses {} "
                                          "({}), the best voice on this desk. Install Kokoro "
                                          "on the Voices tab for the voice videos are made "
                                          "with.",
                                          best->label, found ? found->label : best->engine)));
  }
  // Not an error: the plan says that voicing must wait, and any sentence about the refused choice
  // comes first.
  return VoiceMissing{joined(note,
                             "No voice that can narrate a video is installed. Install Kokoro "
                             "on the Voices tab. The script can be written meanwhile; voicing "
                             "waits for it.")};
}

}  // namespace reva::video::brief
