#include "video/voice/voicing.hpp"

#include <map>
#include <variant>

#include <fmt/core.h>

#include "audio/render.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/text.hpp"
#include "video/frames/page_text.hpp"
#include "video/voice/wav.hpp"

namespace reva::video::voice {

audio::AudioStatus LocalVoice::status() const { return audio::status(data_dir_); }

void LocalVoice::render(std::string_view engine, std::string_view voice,
                        const std::vector<std::string>& texts, const fs::path& folder,
                        const std::stop_token& stop) const {
  std::vector<audio::ScriptLine> lines;
  for (const auto& text : texts) lines.push_back({.speaker = "teacher", .text = text});
  const audio::Voices voices{std::string(voice), std::string(voice)};
  audio::render(data_dir_, engine, voices, lines, folder, *feed_, stop);
}

namespace {

struct Reuse {
  fs::path file;
};
struct Render {
  std::size_t index;
};

std::string os_text(const std::error_code& error) { return OsError(error).what(); }

void remove_tree(const fs::path& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

void make_folder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw Refusal(os_text(error));
}

std::map<std::string, fs::path> reusable(const fs::path& take,
                                         const std::vector<fs::path>& earlier) {
  std::map<std::string, fs::path> table;
  std::vector<fs::path> folders{take};
  folders.insert(folders.end(), earlier.begin(), earlier.end());
  for (const auto& folder : folders) {
    const auto read = manifest(folder);
    if (!read) continue;
    for (const auto& clip : read->clips) {
      std::error_code error;
      if (!clip_file(clip.file) || !fs::is_regular_file(folder / clip.file, error)) continue;
      table.emplace(clip.key, folder / clip.file);
    }
  }
  return table;
}

std::string numbered(std::size_t n) { return fmt::format("L{:02}.wav", n); }

}  // namespace

Manifest voice_script(const Voice& voice, const fs::path& take,
                      const std::vector<fs::path>& earlier, const Narrator& narrator,
                      const script::VideoScript& script, agents::VideoTier tier,
                      const std::stop_token& stop) {
  const auto folder = take / "voice";
  make_folder(folder);
  const auto table = reusable(take, earlier);

  std::vector<std::variant<Reuse, Render>> sources;
  std::vector<std::string> keys;
  std::vector<std::string> texts;
  for (const auto& line : script.lines) {
    keys.push_back(key(narrator, line.spoken));
    if (const auto found = table.find(keys.back()); found != table.end()) {
      sources.emplace_back(Reuse{found->second});
    } else {
      sources.emplace_back(Render{texts.size()});
      texts.push_back(text::collapse_whitespace(line.spoken));
    }
  }

  const auto rendering = folder / ".render";
  const auto next = folder / ".next";
  remove_tree(rendering);
  remove_tree(next);
  make_folder(next);

  std::vector<Clip> clips;
  try {
    if (!texts.empty()) {
      make_folder(rendering);
      voice.render(narrator.engine, narrator.voice, texts, rendering, stop);
    }
    for (std::size_t i = 0; i < script.lines.size(); ++i) {
      const auto n = i + 1;
      const auto target = next / numbered(n);
      if (const auto* reuse = std::get_if<Reuse>(&sources[i])) {
        try {
          files::copy(reuse->file, target);
        } catch (const OsError& failure) {
          throw Refusal(failure.what());
        }
      } else {
        const auto segment =
            rendering / fmt::format("seg_{:03}.wav", std::get<Render>(sources[i]).index);
        const auto bytes = files::try_read(segment);
        if (!bytes) throw Refusal("line {} was not voiced", n);
        std::string trimmed;
        try {
          trimmed = trim_silence(*bytes);
        } catch (const WavError& error) {
          throw Refusal("line {}: {}", n, std::string(error.what()));
        }
        files::write_whole(target, trimmed);
      }
      const double audio = frames::millis(wav_seconds(target));
      clips.push_back({.line_id = script.lines[i].id,
                       .file = "voice/" + numbered(n),
                       .audio_seconds = audio,
                       .seconds = frames::millis(audio + lead_in_seconds),
                       .key = keys[i]});
    }
  } catch (const Stopped&) {
    remove_tree(rendering);
    remove_tree(next);
    throw;
  } catch (const std::exception& error) {
    remove_tree(rendering);
    remove_tree(next);
    throw Refusal(std::string(error.what()));
  }
  remove_tree(rendering);

  // The old manifest goes before any clip does: a manifest is trusted by its keys, and must never
  // stand beside clips of other words.
  std::error_code gone;
  fs::remove(folder / "manifest.json", gone);
  if (gone) throw Refusal(os_text(gone));

  for (const auto& name : files::names_in(folder)) {
    if (name.starts_with('L') && name.ends_with(".wav")) {
      std::error_code ignored;
      fs::remove(folder / name, ignored);
    }
  }
  for (const auto& clip : clips) {
    const auto name = clip.file.substr(6);
    std::error_code error;
    fs::rename(next / name, folder / name, error);
    if (error) throw Refusal(os_text(error));
  }
  remove_tree(next);

  Manifest made{.narrator = narrator, .clips = std::move(clips)};
  double total = 0;
  for (const auto& clip : made.clips) total += clip.seconds + hold_seconds;
  made.total_seconds = frames::millis(total);
  const auto& row = tier::row(tier);
  made.seconds_min = row.seconds_min;
  made.seconds_max = row.seconds_max;
  try {
    files::write_whole(folder / "manifest.json", json::pretty(made));
  } catch (const std::exception& error) {
    throw Refusal(std::string(error.what()));
  }
  return made;
}

}  // namespace reva::video::voice
