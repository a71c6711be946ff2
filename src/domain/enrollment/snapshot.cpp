#include "domain/enrollment/snapshot.hpp"

#include <map>

#include "base/crypto.hpp"
#include "base/embedded.hpp"
#include "base/guarded.hpp"
#include "base/lists.hpp"
#include "catalog/catalog.hpp"
#include "domain/programs/program_row.hpp"
#include "storage/seed.hpp"

namespace reva::domain::enrollment {
namespace {

using Shared = std::shared_ptr<const CourseSnapshot>;

/// An entry without a slug or a title cannot be put on a route, and is passed over.
std::vector<SnapshotTopic> topics_of(const Json& curriculum) {
  std::vector<SnapshotTopic> topics;
  if (!curriculum.is_array()) return topics;
  for (const Json& entry : curriculum) {
    const auto slug = json::text_at(entry, "/slug");
    const auto title = json::text_at(entry, "/title");
    if (!slug || !title) continue;
    topics.push_back({*slug, *title, json::text_at(entry, "/curriculum/phase")});
    for (const Json& needed : json::items_at(entry, "/prereqs")) {
      if (const auto name = json::text_at(needed, "")) topics.back().prereqs.push_back(*name);
    }
  }
  return topics;
}

CourseSnapshot freeze(const catalog::CourseDefinition& course, Json definition, Json curriculum) {
  CourseSnapshot snapshot{.topics = topics_of(curriculum)};
  Json body;
  body["course"] = std::move(definition);
  body["curriculum"] = std::move(curriculum);
  body["prompt"] = course.prompt;
  body["reference_lessons"] = lists::map(course.reference_lesson_documents, json::parse);
  snapshot.body_json = json::write(body);
  snapshot.reference = {course.course_id, course.version, crypto::sha256_hex(snapshot.body_json)};
  return snapshot;
}

/// The parsed concept seed, shared by all who hold it: the snapshots made at start-up parse it
/// once, and an idle desk does not keep it.
std::shared_ptr<const Json> concept_seed() {
  static Guarded<std::weak_ptr<const Json>> shared;
  const auto held = shared.lock();
  auto seed = held->lock();
  if (!seed) {
    seed = std::make_shared<const Json>(json::parse(db::built_in_seed()));
    *held = seed;
  }
  return seed;
}

Json built_in_curriculum(const catalog::CourseDefinition& course) {
  if (course.kind == catalog::SubjectKind::Language) {
    return json::parse(embedded::file(fmt::format("seed/languages/{}.json", course.id)));
  }
  const auto seed = concept_seed();
  Json topics = Json::array();
  for (const Json& entry : *seed) {
    if (json::text_at(entry, "/focus") == course.id) topics.push_back(entry);
  }
  return topics;
}

CourseSnapshot freeze_built_in(const catalog::CourseDefinition& course) {
  return freeze(course, catalog::document_entry(course), built_in_curriculum(course));
}

/// Kept without its body, which is stored once for each profile and made again for that.
Shared built_in_snapshot(const catalog::CourseDefinition& course) {
  static Guarded<std::map<std::string, Shared>> made;
  const auto held = made.lock();
  Shared& snapshot = (*held)[course.id];
  if (!snapshot) {
    // Made anew rather than with its body emptied, which would keep the body's room.
    auto frozen = freeze_built_in(course);
    snapshot = std::make_shared<const CourseSnapshot>(CourseSnapshot{
        .reference = std::move(frozen.reference), .topics = std::move(frozen.topics)});
  }
  return snapshot;
}

}  // namespace

const catalog::CourseDefinition& known_course(std::string_view course_id) {
  return classroom::subject(course_id);
}

Shared course_snapshot(std::string_view course_id) {
  const auto& course = known_course(course_id);
  if (!catalog::is_custom(course_id)) return built_in_snapshot(course);

  auto curriculum = catalog::custom_curriculum(course_id);
  if (!curriculum) throw db::DbError::invalid_focus(course_id);
  return std::make_shared<const CourseSnapshot>(
      freeze(course, json::to_value(course), std::move(*curriculum)));
}

void make_snapshots(std::span<const std::string> course_ids, const std::stop_token& stop) {
  const auto seed = concept_seed();
  for (const auto& id : course_ids) {
    if (!stop.stop_requested() && catalog::course(id)) course_snapshot(id);
  }
}

void store_snapshot(Connection& db, const CourseSnapshot& snapshot, Instant now) {
  const auto& [course_id, version, fingerprint] = snapshot.reference;
  // An ignored insert would still have the whole body checked as JSON.
  if (db.exists("SELECT 1 FROM course_snapshots WHERE fingerprint = ?1", fingerprint)) return;
  const std::string body = snapshot.body_json.empty()
                               ? freeze_built_in(known_course(course_id)).body_json
                               : snapshot.body_json;
  db.run(R"sql(
      INSERT INTO course_snapshots(fingerprint, course_id, version, body_json, created_at)
      VALUES (?1, ?2, ?3, ?4, ?5))sql",
         fingerprint, course_id, version, body, time::rfc3339(now));
}

}  // namespace reva::domain::enrollment
