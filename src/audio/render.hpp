#pragma once

#include <functional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "audio/discovery.hpp"
#include "audio/record.hpp"
#include "storage/feed.hpp"

/// Voicing lines into one WAV file each, seg_000.wav and on, with a local speech engine.
namespace reva::audio {

/// Why lines were not voiced, in the words that the record keeps.
class RenderError : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

struct Voices {
  std::string teacher;
  std::string student;

  /// A student line takes the student's voice; every other line, or one without it, the
  /// teacher's, and failing that the student's.
  const std::string& of(std::string_view speaker) const;
};

/// Throws `RenderError` or `Stopped`. Earlier segments in the folder are removed first, so every
/// segment there afterwards is of these lines. `started`, if given, is called once, as soon as the
/// engine runs, for work of the caller's that can go on while it starts; what that throws is
/// passed on as it is.
void render(const fs::path& data_dir, std::string_view engine, const Voices& voices,
            const std::vector<ScriptLine>& lines, const fs::path& folder,
            const execution_log::Feed& feed, const std::stop_token& stop,
            const std::function<void()>& started = {});
/// The same with the engines that a look just before found, so that they are not looked for twice.
void render(const fs::path& data_dir, const Found& found, std::string_view engine,
            const Voices& voices, const std::vector<ScriptLine>& lines, const fs::path& folder,
            const execution_log::Feed& feed, const std::stop_token& stop,
            const std::function<void()>& started = {});

/// What a script engine is handed: one object of index, text and voice for each line.
std::string plan_json(const std::vector<ScriptLine>& lines, const Voices& voices);
/// A Python string literal that reads back as exactly `value`.
std::string python_literal(std::string_view value);

/// The preview of a voice, made once and kept: the path of its file.
std::string preview(const fs::path& data_dir, std::string_view engine, std::string_view voice,
                    const execution_log::Feed& feed, const std::stop_token& stop);
/// Removes the working folders of previews that a kill cut off, and gives how many. For a start,
/// before any preview is made.
std::size_t sweep_unfinished_previews(const fs::path& data_dir);

}  // namespace reva::audio
