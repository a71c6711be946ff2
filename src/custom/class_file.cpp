/*
 * Packs a class's brief and draft under a format name, and makes a new class from such a file.
 * Import checks the format before it touches the database, and fills gaps in the brief from the
 * draft.
 */
#include "custom/class_file.hpp"

#include "base/text.hpp"

namespace reva::domain::custom {
ClassFile export_class(Connection& db, std::string_view id) {
  auto view = get(db, id);
  return {.format = std::string{class_file_format},
          .exported_at = now(),
          .brief = std::move(view.brief),
          .draft = std::move(view.draft)};
}

CustomCourseView import_class(Connection& db, ClassFile file) {
  if (file.format != class_file_format) {
    throw Refusal("this is not a class file the desk understands ({})", text::quoted(file.format));
  }
  CourseBrief brief = std::move(file.brief);
  if (text::is_blank(brief.title)) brief.title = file.draft.label;
  if (text::word_count(brief.outcome) < min_outcome_words) brief.outcome = file.draft.outcome;
  brief.custom_agent_bin.clear();

  const auto created = create(db, brief, "import");
  // `create` must come first, since it gives the id that replaces the file's own.
  CourseDraft draft = std::move(file.draft);
  draft.id = created.id;
  if (text::is_blank(draft.label)) draft.label = brief.title;
  return save_draft(db, created.id, std::move(draft));
}

}  // namespace reva::domain::custom
