/*
 * Holds two fixed tables, one of speech engines and one of voices, and hands them out as read-only
 * views or by a search for one voice. A voice names its engine by id, and that text is the only
 * link between the tables. Both are built at compile time and never change, so they can be read
 * from several threads without a lock.
 */
#include "audio/catalog.hpp"

#include <algorithm>
#include <array>

namespace reva::audio {
namespace {

// The order here is the order shown. An `id` is what the voices below refer to, so renaming one
// means changing each voice that carries it. "system" has no entry in the voice table: its voices
// are the computer's own.
constexpr std::array engine_list{
    Engine{"system", "System voice", "nothing to install",
           "The voices this computer already has, read by the desk itself. Nothing to install."},
    Engine{"piper", "Piper", "neural, any processor",
           "A neural voice that runs on this processor, on macOS, Windows and Linux: the "
           "piper-tts package in an isolated Python under the profile, about 120 MB, then a "
           "voice of about 60 MB each."},
    Engine{"kokoro", "Kokoro", "warm, 82M, any platform",
           "Warm, natural voices from an 82M model, on the processor through the kokoro package "
           "(PyTorch): about 400 MB in an isolated Python under the profile, the model fetched "
           "on the first render."},
    Engine{"vibevoice", "VibeVoice", "the podcast model, any platform",
           "Microsoft's VibeVoice, the model built for long two-host audio: the official package "
           "with PyTorch on the processor, about 1 GB in an isolated Python under the profile, "
           "the realtime 0.5B model (about 2 GB) fetched on the first render. On a processor it "
           "renders slower than it plays, which the desk absorbs by writing the audio ahead of "
           "the study time; a lesson takes a while, and the Logs page counts the lines. Named "
           "voices in English, German and Italian."},
};

// Grouped by engine, in the order of the engine table. Ids must stay unique across all engines,
// because the search in `voice` stops at the first match. The last number is zero except for
// Piper, whose voices are downloaded one by one: "en_US-ryan-high" counts 121 MB, while "af_heart"
// counts 0 because it comes with the Kokoro model.
constexpr std::array voice_list{
    Voice{"en_US-lessac-medium", "piper", "Lessac", "English (US)",
          "clear, even, a natural teacher", 63},
    Voice{"en_US-amy-medium", "piper", "Amy", "English (US)", "bright, quick", 63},
    Voice{"en_US-hfc_female-medium", "piper", "HFC female", "English (US)", "warm, low", 63},
    Voice{"en_US-hfc_male-medium", "piper", "HFC male", "English (US)", "calm, low", 63},
    Voice{"en_US-joe-medium", "piper", "Joe", "English (US)", "plain, direct", 63},
    Voice{"en_US-ryan-high", "piper", "Ryan", "English (US)",
          "the fullest of the set, larger download", 121},
    Voice{"en_GB-alan-medium", "piper", "Alan", "English (UK)", "measured, Scottish", 63},
    Voice{"en_GB-alba-medium", "piper", "Alba", "English (UK)", "soft, Scottish", 63},
    Voice{"en_GB-jenny_dioco-medium", "piper", "Jenny", "English (UK)", "light, southern", 63},
    Voice{"de_DE-thorsten-medium", "piper", "Thorsten", "German", "for the German class", 63},
    Voice{"it_IT-riccardo-x_low", "piper", "Riccardo", "Italian", "for the Italian class, small",
          28},
    Voice{"af_heart", "kokoro", "Heart", "English (US)", "warm, the best of the set", 0},
    Voice{"af_bella", "kokoro", "Bella", "English (US)", "bright", 0},
    Voice{"af_nicole", "kokoro", "Nicole", "English (US)", "quiet, close", 0},
    Voice{"af_sarah", "kokoro", "Sarah", "English (US)", "even", 0},
    Voice{"am_michael", "kokoro", "Michael", "English (US)", "even, low", 0},
    Voice{"am_fenrir", "kokoro", "Fenrir", "English (US)", "deep", 0},
    Voice{"am_adam", "kokoro", "Adam", "English (US)", "plain", 0},
    Voice{"bf_emma", "kokoro", "Emma", "English (UK)", "clear", 0},
    Voice{"bm_george", "kokoro", "George", "English (UK)", "measured", 0},
    Voice{"bm_lewis", "kokoro", "Lewis", "English (UK)", "light", 0},
    Voice{"en-Carter_man", "vibevoice", "Carter", "English", "steady, a natural teacher", 0},
    Voice{"en-Davis_man", "vibevoice", "Davis", "English", "warm", 0},
    Voice{"en-Frank_man", "vibevoice", "Frank", "English", "deep", 0},
    Voice{"en-Mike_man", "vibevoice", "Mike", "English", "quick, a natural student", 0},
    Voice{"en-Emma_woman", "vibevoice", "Emma", "English", "clear", 0},
    Voice{"en-Grace_woman", "vibevoice", "Grace", "English", "bright", 0},
    Voice{"de-Spk0_man", "vibevoice", "German man", "German", "for the German class", 0},
    Voice{"de-Spk1_woman", "vibevoice", "German woman", "German", "for the German class", 0},
    Voice{"it-Spk0_woman", "vibevoice", "Italian woman", "Italian", "for the Italian class", 0},
    Voice{"it-Spk1_man", "vibevoice", "Italian man", "Italian", "for the Italian class", 0},
};

}  // namespace

// The span points into a table that lives as long as the program, so callers may keep it.
std::span<const Engine> engines() { return engine_list; }
std::span<const Voice> voices() { return voice_list; }

// Compares the whole id, case included, against one entry after another. "bm_lewis" gives the
// Kokoro voice Lewis; "kokoro" gives nothing, since it is the id of an engine and not of a voice.
std::optional<Voice> voice(std::string_view id) {
  const auto found = std::ranges::find(voice_list, id, &Voice::id);
  // An unknown or empty id ends here; the end iterator must not be dereferenced.
  if (found == voice_list.end()) return std::nullopt;
  // The copy is cheap and stays valid, as its text fields are views of string literals.
  return *found;
}

}  // namespace reva::audio
