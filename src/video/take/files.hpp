#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.hpp"
#include "video/lesson/source.hpp"
#include "video/script/plan.hpp"
#include "video/take/records.hpp"

/// One take's folder, where the take lives between its stages. Every file is written whole;
/// every failure is one sentence for the learner, thrown as `Refusal`.
namespace reva::video::take {

class Files {
 public:
  explicit Files(fs::path folder) : folder_(std::move(folder)) {}

  const fs::path& folder() const { return folder_; }

  void write_bytes(std::string_view name, std::string_view bytes) const;
  template <class Record>
  void write(std::string_view name, const Record& record) const {
    write_bytes(name, json::pretty(record));
  }
  /// Nothing when the file is absent.
  template <class Record>
  std::optional<Record> read(std::string_view name) const {
    const auto bytes = read_bytes(name);
    if (!bytes) return std::nullopt;
    return parsed<Record>(name, *bytes);
  }
  void remove(std::string_view name) const;

  std::optional<script::Plan> plan() const { return read<script::Plan>("plan.json"); }
  TakeBrief brief() const;
  std::vector<Mark> marks() const;
  Progress progress() const;
  /// The take's own copy of the lesson, parsed as when it was planned.
  lesson::LessonSource lesson(const TakeBrief& brief) const;
  void write_lesson(const classroom::StoredEngineeringLesson& lesson) const;

 private:
  std::optional<std::string> read_bytes(std::string_view name) const;
  [[noreturn]] static void unreadable(std::string_view name, std::string_view why);

  template <class Record>
  static Record parsed(std::string_view name, const std::string& bytes) {
    try {
      return json::read<Record>(bytes);
    } catch (const json::Error& failure) {
      unreadable(name, failure.what());
    }
  }

  fs::path folder_;
};

}  // namespace reva::video::take
