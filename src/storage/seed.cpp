/*
 * Reads a JSON list of concepts, checks it as a whole, then inserts or updates a row for each
 * entry in one transaction. `SeedCheck` indexes the slugs before it looks at links, since an entry
 * may name one that comes later in the list. The first fault throws, and as the transaction begins
 * after these checks, a faulty list writes nothing. A slug that belongs to another own course is
 * found only in `store`, where the missing commit undoes the earlier rows.
 */
#include "storage/seed.hpp"

#include <span>
#include <unordered_map>
#include <unordered_set>

#include "base/embedded.hpp"
#include "catalog/catalog.hpp"

namespace reva::db {
namespace {

constexpr std::string_view slug_is_taken = "duplicate or empty slug";

[[noreturn]] void refuse(const SeedConcept& entry, std::string_view reason) {
  throw DbError::invalid_curriculum(entry.slug, reason);
}

/// The checks that a seed list must pass by itself, whatever the database holds.
class SeedCheck {
 public:
  explicit SeedCheck(std::span<const SeedConcept> entries) : entries_(entries) {}

  void run() {
    for (const auto& entry : entries_) index(entry);
    for (const auto& entry : entries_) {
      check_entry(entry);
      check_links(entry);
    }
    // Runs last because `check_for_cycles` follows each prerequisite without a null check:
    // `check_links` must have found them all.
    for (const auto& entry : entries_) check_for_cycles(entry);
  }

 private:
  void index(const SeedConcept& entry) {
    // `emplace` inserts nothing when the slug is already there, so the second of two equal slugs
    // is the one refused.
    if (entry.slug.empty() || !by_slug_.emplace(entry.slug, &entry).second) {
      refuse(entry, slug_is_taken);
    }
  }

  const SeedConcept* find(std::string_view slug) const {
    const auto found = by_slug_.find(slug);
    return found == by_slug_.end() ? nullptr : found->second;
  }

  static void check_entry(const SeedConcept& entry) {
    const auto* course = catalog::course(entry.focus);
    if (!course || course->kind != catalog::SubjectKind::Engineering) {
      throw DbError::invalid_focus(entry.focus);
    }
    if (const auto fault = entry.curriculum.validate()) refuse(entry, *fault);
    if (entry.tier < 0 || entry.tier > 3) refuse(entry, "tier must be between zero and three");
  }

  void check_links(const SeedConcept& entry) const {
    for (const auto& slug : entry.prereqs) {
      const auto* earlier = find(slug);
      // An entry of tier 2 may build on tiers 0 to 2 of its own course. As equal tiers are
      // allowed, the tiers alone do not rule out a cycle.
      if (!earlier || earlier->focus != entry.focus || earlier->tier > entry.tier) {
        refuse(entry, "invalid prerequisite: " + slug);
      }
    }
    for (const auto& slug : entry.curriculum.related_concepts) {
      const auto* related = find(slug);
      // The opposite of a prerequisite: a related concept has to belong to a different course.
      if (!related || related->focus == entry.focus) {
        refuse(entry, "related concept must exist in another track: " + slug);
      }
    }
  }

  void check_for_cycles(const SeedConcept& entry) {
    // An entry that is begun but not finished lies on the path being walked. If A needs B and B
    // needs A, the walk meets A again while it is only begun, and refuses. A prerequisite shared
    // by two entries is finished by then and passes.
    if (finished_.contains(&entry)) return;
    if (!begun_.insert(&entry).second) refuse(entry, "prerequisite cycle");
    for (const auto& slug : entry.prereqs) check_for_cycles(*find(slug));
    finished_.insert(&entry);
  }

  std::span<const SeedConcept> entries_;
  // The keys and pointers refer into `entries_`, so the list must stay alive and unchanged while
  // it is checked.
  std::unordered_map<std::string_view, const SeedConcept*> by_slug_;
  std::unordered_set<const SeedConcept*> begun_;
  std::unordered_set<const SeedConcept*> finished_;
};

/// Returns whether the concept is new.
bool store(Connection& db, const SeedConcept& entry) {
  // An own course's slugs are its id and a topic's name, so two courses can arrive at the same
  // one. The later must not take over the earlier's row, and with it the learner's mastery.
  const auto owner =
      db.first<std::string>("SELECT focus FROM concepts WHERE slug = ?1", entry.slug);
  if (owner && owner->starts_with("custom-") && owner != entry.focus) refuse(entry, slug_is_taken);

  // The last condition leaves an unchanged row unwritten. IS NOT also compares nulls, where <>
  // would give null and skip the update.
  db.run(R"sql(
    INSERT INTO concepts (slug, title, category, tier, prereqs_json, focus, brief_json)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)
    ON CONFLICT(slug) DO UPDATE
    SET (title, category, tier, prereqs_json, focus, brief_json) = (?2, ?3, ?4, ?5, ?6, ?7)
    WHERE (title, category, tier, prereqs_json, focus, brief_json)
      IS NOT (?2, ?3, ?4, ?5, ?6, ?7))sql",
         entry.slug, entry.title, entry.category, entry.tier, json::write(entry.prereqs),
         entry.focus, json::write(entry.curriculum));
  // `owner` was read before the insert, so it is empty only if the slug had no row.
  return !owner;
}

}  // namespace

std::string_view built_in_seed() { return embedded::file("seed/concepts.json"); }

std::size_t seed_concepts(Connection& db, std::string_view seed_json) {
  const auto entries = from_json<std::vector<SeedConcept>>(seed_json);
  SeedCheck{entries}.run();

  // When the caller has a transaction open, the commit below does nothing and the rows stand or
  // fall with the caller's.
  Transaction write{db, Transaction::Mode::Join};
  std::size_t added = 0;
  for (const auto& entry : entries) added += store(db, entry);
  write.commit();
  return added;
}

}  // namespace reva::db
