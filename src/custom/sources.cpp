/*
 * Records how each cited address fared and what the learner decided about it, as a JSON list in
 * the class's row. Addresses are matched by their exact text across topics, so one decision covers
 * every check with the same address. Replacing an address changes the draft as well as that list.
 */
#include "custom/sources.hpp"

#include "custom/normalize.hpp"

namespace reva::domain::custom {
namespace {

std::vector<SourceCheck> stored_checks(const Row& stored) {
  if (!stored.sources_json) return {};
  return db::from_json<std::vector<SourceCheck>>(*stored.sources_json);
}

void store_checks(Connection& db, std::string_view id, const std::vector<SourceCheck>& checks) {
  db.run("UPDATE custom_courses SET sources_json = ?2, updated_at = ?3 WHERE id = ?1", id,
         json::write(checks), now());
}

bool was_accepted(const std::vector<SourceCheck>& earlier, std::string_view url) {
  return std::ranges::any_of(
      earlier, [&](const SourceCheck& check) { return check.url == url && check.accepted; });
}

}  // namespace

CustomCourseView save_sources(Connection& db, std::string_view id,
                              std::vector<SourceCheck> checks) {
  const auto earlier = stored_checks(row(db, id));
  for (auto& check : checks) {
    // Whatever the caller put in `accepted` is overwritten. The earlier list has to be read before
    // the new one is stored, or no acceptance could carry over. An address that has become
    // reachable loses its acceptance.
    check.accepted = check.state != reachable && was_accepted(earlier, check.url);
  }
  store_checks(db, id, checks);
  return get(db, id);
}

CustomCourseView accept_source(Connection& db, std::string_view id, std::string_view url,
                               bool accepted) {
  const Row stored = row(db, id);
  if (!stored.sources_json) throw Refusal("the sources have not been fetched");
  auto checks = stored_checks(stored);
  bool matched = false;
  for (auto& check : checks) {
    if (check.url != url) continue;
    // A reachable address counts as matched, so it is not refused, but it is never marked
    // accepted.
    check.accepted = accepted && check.state != reachable;
    matched = true;
  }
  if (!matched) throw Refusal("that source was not in the last fetch");
  store_checks(db, id, checks);
  return get(db, id);
}

CustomCourseView replace_source(Connection& db, std::string_view id, std::string_view old_url,
                                std::string_view new_url) {
  const Row stored = row(db, id);
  auto draft = db::from_json<CourseDraft>(stored.draft_json);
  std::size_t replaced = 0;
  for (auto& topic : draft.topics) {
    for (auto& source : topic.curriculum.primary_sources) {
      if (source != old_url) continue;
      source = std::string{new_url};
      ++replaced;
    }
  }
  if (replaced == 0) throw Refusal("that source is no longer in the draft");
  db.run("UPDATE custom_courses SET draft_json = ?2, updated_at = ?3 WHERE id = ?1", id,
         json::write(normalize(std::move(draft))), now());

  auto checks = stored_checks(stored);
  for (auto& check : checks) {
    if (check.url != old_url) continue;
    // The new address is recorded as reachable without a fetch here, so the caller must bring one
    // that works. `accepted` falls back to false, and the topic is copied before the old check is
    // overwritten.
    check = {.topic = check.topic, .url = std::string{new_url}, .state = std::string{reachable}};
  }
  db.run("UPDATE custom_courses SET sources_json = ?2 WHERE id = ?1", id, json::write(checks));
  return get(db, id);
}

}  // namespace reva::domain::custom
