#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "portability/lesson_document.hpp"

/// A lesson as CSV text that opens cleanly in a spreadsheet: one header and one row per fact,
/// section, language item, resource, exercise part and question, and the check's reflection,
/// under fourteen columns.
namespace reva::lesson_export {

struct Row {
  std::string kind;
  std::optional<std::uint64_t> position;
  std::string section;
  std::string text;
  std::string detail;
  std::string choice_a;
  std::string choice_b;
  std::string choice_c;
  std::string choice_d;
  std::string correct_answer;
  std::string explanation;
  std::string your_answer;
  std::string result;
  std::string url;
};

struct Section {
  std::string heading;
  std::string body;
};

/// The markdown cut at its "## " headings, fenced code left whole.
std::vector<Section> split_sections(std::string_view markdown);
std::vector<Row> rows(const LessonDocument& document);
/// UTF-8 with a byte order mark, every line ending in "\r\n".
std::string csv(const std::vector<Row>& rows);
/// One cell, quoted where it must be, and never read as a formula.
std::string field(std::string_view cell);

}  // namespace reva::lesson_export
