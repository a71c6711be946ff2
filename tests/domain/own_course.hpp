#pragma once

#include <string>

#include "catalog/catalog.hpp"
#include "domain/placement/bank.hpp"
#include "storage/seed.hpp"

namespace reva::test {

/// A learner's own course, registered while this lives. It has the topics and the questions of the
/// Linux course, and unlike that it can change.
class OwnCourse {
 public:
  static inline const std::string id = "custom-shell";

  OwnCourse() {
    publish("v1");
    register_bank();
  }
  OwnCourse(const OwnCourse&) = delete;
  OwnCourse& operator=(const OwnCourse&) = delete;
  ~OwnCourse() { catalog::unregister_custom(id); }

  static void publish(std::string version) {
    auto topics = json::read<std::vector<db::SeedConcept>>(db::built_in_seed());
    std::erase_if(topics, [](const auto& topic) { return topic.focus != "linux-bash"; });
    catalog::register_custom({.id = id,
                              .label = "Shell",
                              .version = std::move(version),
                              .outcome = "Run a server.",
                              .entry_points = catalog::course("linux-bash")->entry_points},
                             json::to_value(topics));
  }

  static void move_topics_here(Connection& db) {
    db.run("UPDATE concepts SET focus = ?1 WHERE focus = 'linux-bash'", id);
  }

  void register_bank() const { catalog::register_custom_bank(id, json::to_value(bank)); }

  domain::placement::Bank bank = *domain::placement::authored_bank("linux-bash");
};

}  // namespace reva::test
