/*
 * Supplies the generation tests with lesson bodies and ways to alter one section of them, by
 * splitting a body, changing the section found by its title and rebuilding the whole.
 */
#include "fixture.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "generation/lesson/sections.hpp"

namespace reva::generator {
namespace {

std::size_t index_of(std::string_view title) {
  // An unlisted title gives the size of the list, an index past the end, so a misspelt title makes
  // the callers' at() throw instead of altering a wrong section.
  return static_cast<std::size_t>(std::ranges::find(section_titles, title) -
                                  section_titles.begin());
}

}  // namespace

std::string filler(std::size_t words) {
  return text::join(std::vector<std::string_view>(words, "word"), " ");
}

std::string good_body() { return test::Tutor::usual("lesson.md"); }

std::string section_of(std::string_view body, std::string_view title) {
  return text::trimmed(split_course_sections(body).sections.at(index_of(title)));
}

std::string with_section(std::string_view body, std::string_view title, std::string_view text) {
  auto split = split_course_sections(body);
  split.sections.at(index_of(title)) = text;
  return rebuild_course_body(split);
}

std::string without_hint(std::string_view body, std::string_view title) {
  // Drops the section's first line, whatever it holds; the section must therefore span at least
  // two lines.
  return with_section(body, title, text::split_once(section_of(body, title), "\n")->second);
}

WithTutor::WithTutor()
    : runner{.scratch = test::sandbox() / "scratch",
             .feed = execution_log::Feed{[this](execution_log::Reported reported) {
               said.lock()->push_back(std::move(reported.line));
             }}},
      generator(runner, selection, researcher) {
  files::make_folders(runner.scratch);
}

}  // namespace reva::generator
