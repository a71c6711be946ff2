/*
 * Creates, reads and changes the rows of custom_courses, one per class, with the brief, draft,
 * review, sources, bank and marks as JSON texts. Changes that answer with a view write their
 * column and then build the view afresh from the row, so its issues and checks belong to what is
 * stored. Drafts are normalized before they are written, and looking up a class that does not
 * exist throws.
 */
#include "custom/store.hpp"

#include <fmt/core.h>

#include "agents/runner_id.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "catalog/catalog.hpp"
#include "custom/normalize.hpp"
#include "storage/gone.hpp"
#include "storage/setting_values.hpp"

namespace reva::domain::custom {
namespace {

constexpr std::string_view origins[] = {"tutor", "manual", "import"};
constexpr int max_numbered_id = 99;

constexpr std::string_view select_row = R"sql(
    SELECT id, version, status, origin, brief_json, draft_json, definition_json, curriculum_json,
      review_json, sources_json, created_at, updated_at, published_at, bank_json, checks_json
    FROM custom_courses WHERE id = ?1)sql";

bool is_taken(Connection& db, const std::string& id) {
  // A draft is only in the table and a built-in course only in the catalogue, so both are asked.
  return catalog::course(id) != nullptr ||
         db.exists("SELECT 1 FROM custom_courses WHERE id = ?1", id);
}

template <class T>
std::optional<T> read_column(const std::optional<std::string>& column) {
  if (!column) return std::nullopt;
  return db::from_json<T>(*column);
}

}  // namespace

std::string now() { return time::rfc3339(time::now()); }

Row row(Connection& db, std::string_view id) {
  auto found = db.first<Row>(select_row, id);
  if (!found) throw db::class_gone();
  return std::move(*found);
}

std::string made_at(Connection& db, std::string_view id) {
  auto found = db.first<std::string>("SELECT created_at FROM custom_courses WHERE id = ?1", id);
  if (!found) throw db::class_gone();
  return std::move(*found);
}

// With the slug "rust" the ids tried are custom-rust, custom-rust-2 and so on to custom-rust-99,
// and then it refuses. A title that leaves no slug starts from custom-class.
std::string new_course_id(Connection& db, std::string_view title) {
  std::string slug = slugify(title);
  if (slug.empty()) slug = "class";
  const std::string first = "custom-" + slug;
  if (!is_taken(db, first)) return first;
  for (int number = 2; number <= max_numbered_id; ++number) {
    std::string candidate = fmt::format("{}-{}", first, number);
    if (!is_taken(db, candidate)) return candidate;
  }
  throw Refusal("could not find a free id for this class");
}

// A new draft has one placeholder topic, and its label and title both start as the brief's trimmed
// title. Saving the brief later does not change them.
CourseDraft blank_draft(std::string_view id, const CourseBrief& brief) {
  const std::string title = text::trimmed(brief.title);
  DraftTopic placeholder{.slug = "first-topic", .title = "First topic", .category = "fundamentals"};
  placeholder.curriculum.phase = "foundations";
  placeholder.curriculum.core = true;
  return {.id = std::string{id},
          .label = title,
          .short_code = short_code(brief.title),
          .title = title,
          .outcome = text::trimmed(brief.outcome),
          .source_hosts = brief.trusted_hosts,
          .entry_points = default_stages(),
          .topics = {std::move(placeholder)}};
}

// Throws on the first field that does not hold. Callers run it before they write, so a refused
// brief leaves nothing behind.
void check_tutor(const CourseBrief& brief) {
  if (!agents::names_no_runner_or_one(brief.agent)) {
    throw Refusal("the class names a tutor this desk does not know: {}", text::quoted(brief.agent));
  }
  if (!agents::holds_model(brief.model)) {
    throw Refusal("the class names a model its tutor cannot be sent: {}",
                  text::quoted(brief.model));
  }
  if (!db::values::line(brief.custom_agent_bin)) {
    throw Refusal("the class's tutor command must be one line: {}",
                  text::quoted(brief.custom_agent_bin));
  }
}

CustomCourseView create(Connection& db, const CourseBrief& brief, std::string_view origin) {
  if (text::is_blank(brief.title)) throw Refusal("give the class a title");
  check_tutor(brief);
  if (text::word_count(brief.outcome) < min_outcome_words) {
    throw Refusal("say what you want to be able to do, in a sentence at least");
  }
  if (std::ranges::find(origins, origin) == std::end(origins)) throw Refusal("unknown origin");

  const std::string id = new_course_id(db, brief.title);
  const CourseDraft draft = normalize(blank_draft(id, brief));
  const std::string at = now();
  // Version 0 stands for a class not yet published, and both times start out equal.
  db.run(R"sql(
      INSERT INTO custom_courses (id, version, status, origin, brief_json, draft_json, created_at,
        updated_at)
      VALUES (?1, 0, 'draft', ?2, ?3, ?4, ?5, ?5))sql",
         id, origin, json::write(brief), json::write(draft), at);
  return get(db, id);
}

std::vector<CustomCourseSummary> list(Connection& db) {
  using Line =
      std::tuple<std::string, std::int64_t, std::string, std::string, std::string, std::string>;
  const auto lines = db.all<Line>(R"sql(
      SELECT id, version, status, origin, draft_json, updated_at FROM custom_courses
      ORDER BY updated_at DESC)sql");
  std::vector<CustomCourseSummary> summaries;
  for (const auto& [id, version, status, origin, draft_json, updated_at] : lines) {
    // The whole draft is read just for its label and topic count; no issues or checks are worked
    // out for the list.
    const auto draft = db::from_json<CourseDraft>(draft_json);
    summaries.push_back({.id = id,
                         .label = draft.label,
                         .version = version,
                         .status = status,
                         .origin = origin,
                         .topics = draft.topics.size(),
                         .updated_at = updated_at});
  }
  return summaries;
}

CustomCourseView get(Connection& db, std::string_view id) {
  Row stored = row(db, id);
  auto draft = db::from_json<CourseDraft>(stored.draft_json);
  auto issues = validate(draft);
  const auto review = read_column<std::vector<ReviewFinding>>(stored.review_json);
  const auto sources = read_column<std::vector<SourceCheck>>(stored.sources_json);
  const Marks marks = marks_of(stored.checks_json);
  // The hash is taken from the stored text, not from the draft read out of it, because the hashes
  // kept by `mark_read` come from that text too. The optionals go in as they are, which keeps a
  // review never made apart from an empty one.
  auto checks =
      checks_of(draft, draft_hash(stored.draft_json), issues.size(), review, sources, marks);
  auto brief = db::from_json<CourseBrief>(stored.brief_json);
  auto bank = read_column<placement::Bank>(stored.bank_json);
  // A class without a bank counts as current. This has to come before the return, which moves the
  // draft and the bank out.
  checks.bank_current = !bank || bank_fits(draft, *bank);
  return {.id = std::move(stored.id),
          .version = stored.version,
          .status = std::move(stored.status),
          .origin = std::move(stored.origin),
          .brief = std::move(brief),
          .draft = std::move(draft),
          .issues = std::move(issues),
          .review = review.value_or(std::vector<ReviewFinding>{}),
          .sources = sources.value_or(std::vector<SourceCheck>{}),
          .checks = std::move(checks),
          .bank = std::move(bank),
          .created_at = std::move(stored.created_at),
          .updated_at = std::move(stored.updated_at),
          .published_at = std::move(stored.published_at)};
}

CustomCourseView save_brief(Connection& db, std::string_view id, const CourseBrief& brief) {
  // Called only for its error: updating a missing class would otherwise change nothing without a
  // word.
  row(db, id);
  check_tutor(brief);
  db.run("UPDATE custom_courses SET brief_json = ?2, updated_at = ?3 WHERE id = ?1", id,
         json::write(brief), now());
  return get(db, id);
}

CustomCourseView save_draft(Connection& db, std::string_view id, CourseDraft draft) {
  const Row stored = row(db, id);
  draft = normalize(std::move(draft));
  // Whatever id the incoming draft has is replaced, so saving cannot rename the class. The
  // published definition and curriculum are not touched, so a published class is taught as before
  // until it is published again.
  draft.id = stored.id;
  db.run("UPDATE custom_courses SET draft_json = ?2, updated_at = ?3 WHERE id = ?1", id,
         json::write(draft), now());
  return get(db, id);
}

CustomCourseView save_tutor_draft(Connection& db, std::string_view id, CourseDraft draft) {
  Transaction write{db};
  // Only a manual class changes its origin; an imported one stays imported. If the class is
  // missing, this changes nothing and the save below throws before the commit.
  db.run("UPDATE custom_courses SET origin = 'tutor' WHERE id = ?1 AND origin = 'manual'", id);
  auto view = save_draft(db, id, std::move(draft));
  write.commit();
  return view;
}

void delete_draft(Connection& db, std::string_view id) {
  if (row(db, id).status == published) {
    throw Refusal("a published class keeps its lessons; retire it from its settings instead");
  }
  db.run("DELETE FROM custom_courses WHERE id = ?1", id);
}

void save_marks(Connection& db, std::string_view id, const Marks& marks) {
  // Leaves updated_at alone, unlike `save_brief` and `save_draft`, so marking a draft as read does
  // not move the class up in the list.
  db.run("UPDATE custom_courses SET checks_json = ?2 WHERE id = ?1", id, json::write(marks));
}

CustomCourseView mark_read(Connection& db, std::string_view id, bool read) {
  const Row stored = row(db, id);
  Marks marks = marks_of(stored.checks_json);
  // The mark names the stored text that was read, not the class, so it does not follow later
  // edits. An empty hash takes the mark away.
  marks.read_hash = read ? draft_hash(stored.draft_json) : std::string{};
  save_marks(db, id, marks);
  return get(db, id);
}

}  // namespace reva::domain::custom
