/*
 * Turns a stored draft into a course of the in-memory catalogue and keeps that course in step with
 * the class's row in custom_courses. A publication checks the draft, registers definition and
 * curriculum, then writes concepts, row and programme in one transaction, and puts the earlier
 * registration back if a step of that fails. At start, the texts kept in the row are read and
 * registered again. Question banks are stored whole but cut to the published topics when they are
 * registered.
 */
#include "custom/publish.hpp"

#include <set>

#include <fmt/core.h>

#include "agents/selection.hpp"
#include "base/embedded.hpp"
#include "base/log.hpp"
#include "base/scope_exit.hpp"
#include "base/text.hpp"
#include "catalog/catalog.hpp"
#include "custom/review.hpp"
#include "domain/classes/tutor.hpp"
#include "domain/programs/program_row.hpp"
#include "storage/seed.hpp"

namespace reva::domain::custom {
namespace {

std::string version_text(std::int64_t version) { return fmt::format("v{}", version); }

// Expects at least one issue, since it reads the first. With three issues the message shows the
// first one and says "and 2 more".
void refuse_unready(const std::vector<DraftIssue>& issues) {
  const auto& first = issues.front();
  throw Refusal("the draft is not ready to publish: {} ({} and {} more)", first.message, first.at,
                issues.size() - 1);
}

void refuse_blocked(const std::vector<std::string>& blockers) {
  throw Refusal("the class is not ready to publish: {}", text::join(blockers, "; "));
}

std::set<std::string> slugs_of(const Json& curriculum) {
  std::set<std::string> slugs;
  for (const auto& entry : curriculum) {
    if (const auto slug = json::text_at(entry, "slug")) slugs.insert(*slug);
  }
  return slugs;
}

/// Concept slugs join the course id and a topic's slug, so "custom-rust"/"async-io" and
/// "custom-rust-async"/"io" meet in one row. Publishing would hand one the other's mastery.
void refuse_shared_concepts(Connection& db, const CourseDraft& draft) {
  for (const auto& topic : draft.topics) {
    const auto owner =
        db.first<std::string>("SELECT focus FROM concepts WHERE slug = ?1 AND focus <> ?2",
                              concept_slug(draft.id, topic.slug), draft.id);
    if (owner) {
      refuse_blocked({fmt::format("topic {} shares its concept name with a topic of {}; rename it",
                                  topic.slug, *owner)});
    }
  }
}

void drop_unused_concepts(Connection& db, std::string_view id, const Json& curriculum) {
  const auto kept = slugs_of(curriculum);
  const auto concepts = db.all<std::pair<std::string, std::int64_t>>(
      "SELECT slug, times_picked FROM concepts WHERE focus = ?1", id);
  for (const auto& [slug, picked] : concepts) {
    // Both conditions must hold: a concept picked even once stays, with its count, although its
    // topic has left the curriculum. With the curriculum down to a and b, a row c picked 0 times
    // goes and a row d picked 3 times stays.
    if (picked == 0 && !kept.contains(slug)) {
      db.run("DELETE FROM concepts WHERE slug = ?1 AND focus = ?2", slug, id);
    }
  }
}

/// Puts back what the catalogue held before a publication that failed half way.
void restore_registration(std::string_view id, const Row& before) {
  // No earlier definition means the class had not been published before, so undoing means taking
  // it out of the catalogue altogether.
  if (!before.definition_json) {
    catalog::unregister_custom(id);
    return;
  }
  const auto definition = json::try_read<catalog::OwnedCourse>(*before.definition_json);
  const auto curriculum =
      before.curriculum_json ? json::try_parse(*before.curriculum_json) : std::nullopt;
  if (definition && curriculum) catalog::register_custom(*definition, *curriculum);
}

/// The class's own tutor. A brief that leaves it to the learner's current choice takes that,
/// since a programme must name a runner and a model.
agents::Choice tutor_of(Connection& db, const CourseBrief& brief) {
  auto current = classes::desk_tutor(db);
  const auto tutor =
      classes::named_tutor({brief.agent, brief.model, brief.custom_agent_bin}).value_or(current);
  // A tutor without a model of its own gets the desk's. The fallback above was handed a copy of
  // the desk's tutor, so moving the model out here leaves the chosen tutor whole.
  return {.agent = tutor.provider,
          .model = tutor.model.empty() ? std::move(current.model) : tutor.model,
          .custom_bin = tutor.custom_agent_bin.value_or("")};
}

void register_bank(std::string_view id, const Json& curriculum,
                   const std::optional<std::string>& bank_json) {
  catalog::register_custom_bank(id, bank_for(curriculum, bank_json));
}

/// The id of a published class, and the texts of what it was published with.
using Published = std::tuple<std::string, std::optional<std::string>, std::optional<std::string>,
                             std::optional<std::string>>;

std::vector<Published> published_rows(Connection& db) {
  // A database that has no such table holds no published class; without this test the query below
  // would fail on it.
  if (!db.exists("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'custom_courses'")) {
    return {};
  }
  return db.all<Published>(R"sql(
      SELECT id, definition_json, curriculum_json, bank_json FROM custom_courses
      WHERE status = 'published')sql");
}

}  // namespace

catalog::OwnedCourse definition_of(const CourseDraft& draft, std::int64_t version) {
  return {.id = draft.id,
          .label = draft.label,
          .native_label = draft.native_label.empty() ? "your own course" : draft.native_label,
          .short_code = draft.short_code,
          .title = draft.title,
          .summary = draft.summary,
          .version = version_text(version),
          .context = draft.context,
          .outcome = draft.outcome,
          .environment = draft.environment,
          .source_hosts = draft.source_hosts,
          .entry_points = draft.entry_points,
          .prompt = render_prompt(draft, version)};
}

Json curriculum_of(const CourseDraft& draft) {
  std::vector<db::SeedConcept> concepts;
  for (const auto& topic : draft.topics) {
    std::vector<std::string> prereqs;
    // Prerequisites go through the same naming as the topics' own slugs, so that they still point
    // at each other in the curriculum.
    for (const auto& prereq : topic.prereqs) prereqs.push_back(concept_slug(draft.id, prereq));
    concepts.push_back({.slug = concept_slug(draft.id, topic.slug),
                        .title = topic.title,
                        .category = topic.category,
                        .tier = stage_rank(topic.curriculum.phase),
                        .prereqs = std::move(prereqs),
                        .focus = draft.id,
                        .curriculum = topic.curriculum});
  }
  return json::to_value(concepts);
}

std::string render_prompt(const CourseDraft& draft, std::int64_t version) {
  std::string prompt{embedded::file("prompts/custom/tutor.txt")};
  const std::pair<std::string_view, std::string> tokens[] = {
      {"{{LABEL}}", draft.label},
      {"{{ID}}", draft.id},
      {"{{VERSION}}", version_text(version)},
      {"{{TITLE}}", draft.title},
      {"{{OUTCOME}}", draft.outcome},
      {"{{CONTEXT}}", draft.context},
      {"{{ENVIRONMENT}}", draft.environment},
      {"{{HOSTS}}", text::join(draft.source_hosts, ", ")},
  };
  for (const auto& [token, value] : tokens) prompt = text::replace_all(prompt, token, value);
  return prompt;
}

CustomCourseView publish(Connection& db, std::string_view id) {
  // Taken before anything changes: the undo step needs the old definition and curriculum, and the
  // bank is registered from this copy too.
  const Row before = row(db, id);
  const auto draft = db::from_json<CourseDraft>(before.draft_json);
  if (const auto issues = validate(draft); !issues.empty()) refuse_unready(issues);
  if (const auto view = get(db, id); !view.checks.blockers.empty()) {
    refuse_blocked(view.checks.blockers);
  }
  const auto brief = db::from_json<CourseBrief>(before.brief_json);
  // A new class is stored with version 0, so its first publication is version 1, shown as "v1".
  // The number reaches the row only inside the transaction, so a failed attempt does not use it
  // up.
  const std::int64_t version = before.version + 1;
  const auto definition = definition_of(draft, version);
  const Json curriculum = curriculum_of(draft);
  refuse_shared_concepts(db, draft);

  // The seeding refuses a focus that the catalogue does not know, so registration comes first.
  const auto& course = catalog::register_custom(definition, curriculum);
  // Declared before the transaction and therefore destroyed after it: on a failure the database
  // rolls back first and the catalogue is restored second. Both captured names outlive it.
  ScopeExit undo{[&] { restore_registration(id, before); }};
  // One transaction, so that a crash part way leaves the class as it was, not its topics seeded
  // under a draft.
  Transaction write{db, Transaction::Mode::Join};
  db::seed_concepts(db, json::write(curriculum));
  drop_unused_concepts(db, id, curriculum);
  const std::string at = now();
  db.run(R"sql(
      UPDATE custom_courses SET version = ?2, status = 'published', definition_json = ?3,
        curriculum_json = ?4, prompt = ?5, updated_at = ?6, published_at = ?6
      WHERE id = ?1)sql",
         id, version, json::write(definition), json::write(curriculum), definition.prompt, at);
  const auto tutor = tutor_of(db, brief);
  classroom::ensure_program(db, course, tutor.agent, tutor.model, tutor.custom_bin);
  write.commit();
  // The bank is registered only after the commit, so a rollback has no bank to take back.
  // Dismissing the undo step then lets the new registration stand.
  register_bank(id, curriculum, before.bank_json);
  undo.dismiss();
  return get(db, id);
}

// Questions are matched by the concept slug in their competency. Ten questions of which two ask
// about a dropped topic give a bank of eight; if no question is left the answer is none, as for a
// class without a bank. Only the copy is cut, so the stored text still has all ten.
std::optional<Json> bank_for(const Json& curriculum, const std::optional<std::string>& bank_json) {
  if (!bank_json) return std::nullopt;
  auto bank = db::from_json<placement::Bank>(*bank_json);
  const auto slugs = slugs_of(curriculum);
  std::erase_if(bank.questions, [&](const placement::Question& question) {
    return !slugs.contains(question.competency);
  });
  if (bank.questions.empty()) return std::nullopt;
  return json::to_value(bank);
}

std::size_t load_published(Connection& db) {
  std::size_t registered = 0;
  for (const auto& [id, definition_json, curriculum_json, bank_json] : published_rows(db)) {
    // Such a row is logged and left out of the count, and the other classes still load. A text
    // that is there but cannot be read throws instead, which ends the loop.
    if (!definition_json || !curriculum_json) {
      log::warn("custom course {} is published without a definition", id);
      continue;
    }
    const auto definition = db::from_json<catalog::OwnedCourse>(*definition_json);
    const auto curriculum = db::from_json<Json>(*curriculum_json);
    catalog::register_custom(definition, curriculum);
    register_bank(id, curriculum, bank_json);
    ++registered;
  }
  return registered;
}

std::optional<std::string> unreadable_published(Connection& db) {
  for (const auto& [id, definition_json, curriculum_json, bank_json] : published_rows(db)) {
    // `load_published` skips such a row too, so it is not one that it would fail on.
    if (!definition_json || !curriculum_json) continue;
    try {
      // The results are thrown away, since only whether reading them throws matters. Nothing is
      // registered, so the catalogue stays as it was.
      db::from_json<catalog::OwnedCourse>(*definition_json);
      bank_for(db::from_json<Json>(*curriculum_json), bank_json);
    } catch (const std::exception&) {
      return id;
    }
  }
  return std::nullopt;
}

CustomCourseView save_bank(Connection& db, std::string_view id, const placement::Bank& bank) {
  const Row stored = row(db, id);
  const std::string bank_json = json::write(bank);
  db.run("UPDATE custom_courses SET bank_json = ?2, updated_at = ?3 WHERE id = ?1", id, bank_json,
         now());
  // The published curriculum decides which questions are registered, not the draft, which may have
  // moved on. `stored` was read before the update, but the update changes neither the status nor
  // the curriculum.
  if (stored.status == published && stored.curriculum_json) {
    register_bank(id, db::from_json<Json>(*stored.curriculum_json), bank_json);
  }
  return get(db, id);
}

CustomCourseView void_question(Connection& db, std::string_view id, std::string_view question_id,
                               std::string_view reason) {
  const Row stored = row(db, id);
  if (!stored.bank_json) throw Refusal("this class has no question bank");
  auto bank = db::from_json<placement::Bank>(*stored.bank_json);
  const auto question = std::ranges::find(bank.questions, question_id, &placement::Question::id);
  if (question == bank.questions.end()) throw Refusal("that question is not in the bank");
  // The question stays in the bank with its mark and reason, and saving the whole bank also passes
  // the change to the catalogue when the class is published.
  question->voided = true;
  question->void_reason = kept_note(reason);
  return save_bank(db, id, bank);
}

}  // namespace reva::domain::custom
