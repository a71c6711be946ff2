/*
 * Reads and writes the named files of one take's folder, turning caught exceptions into Refusal.
 * Typed records pass through write_bytes() and read_bytes(), with the JSON conversion done by the
 * class's templates. Absence is judged per file: a lost brief or lesson refuses the take, while
 * missing marks, progress or sources read as empty ones.
 */
#include "video/take/files.hpp"

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/unicode.hpp"

namespace reva::video::take {

void Files::write_bytes(std::string_view name, std::string_view bytes) const {
  const auto target = folder_ / name;
  try {
    // Names may hold a subfolder, as ".vellacord/progress.json" does, which has to exist before
    // the write.
    if (target.has_parent_path()) fs::create_directories(target.parent_path());
    files::write_whole(target, bytes);
  } catch (const std::exception& failure) {
    throw Refusal(failure.what());
  }
}

void Files::remove(std::string_view name) const {
  // The error code keeps this from throwing, so a failed removal goes unreported.
  std::error_code ignored;
  fs::remove(folder_ / name, ignored);
}

std::optional<std::string> Files::read_bytes(std::string_view name) const {
  const auto path = folder_ / name;
  std::error_code failed;
  // Only a clear "not there" counts as absent. When the check itself fails, the read below goes
  // ahead and its error reaches the learner.
  if (!fs::exists(path, failed) && !failed) return std::nullopt;
  try {
    return files::read(path);
  } catch (const std::exception& failure) {
    unreadable(name, failure.what());
  }
}

void Files::unreadable(std::string_view name, std::string_view why) {
  throw Refusal(fmt::format("{} in the video's folder can't be read: {}", name, why));
}

TakeBrief Files::brief() const {
  const auto brief = read<TakeBrief>("take.json");
  if (!brief) throw Refusal("This video's folder has lost its brief. Start a new take.");
  return *brief;
}

std::vector<Mark> Files::marks() const {
  return read<std::vector<Mark>>("marks.json").value_or(std::vector<Mark>{});
}

Progress Files::progress() const {
  return read<Progress>(".vellacord/progress.json").value_or(Progress{});
}

lesson::LessonSource Files::lesson(const TakeBrief& brief) const {
  const auto markdown = files::try_read(folder_ / "lesson.md");
  if (!markdown || !unicode::is_valid(*markdown)) {
    throw Refusal("This video's folder has lost its copy of the lesson. Start a new take.");
  }
  auto resources = read<std::vector<generator::Resource>>("sources.json");
  return lesson::LessonSource::parse(brief.session_id, brief.lesson_title, brief.level, *markdown,
                                     resources.value_or(std::vector<generator::Resource>{}));
}

void Files::write_lesson(const classroom::StoredEngineeringLesson& lesson) const {
  write_bytes("lesson.md", lesson.markdown);
  write("sources.json", lesson.resources);
}

}  // namespace reva::video::take
