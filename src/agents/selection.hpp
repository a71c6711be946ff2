#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/guarded.hpp"
#include "storage/sqlite.hpp"

namespace reva::agents {

/// A runner and model, as the settings hold them.
struct Choice {
  /// A runner's id or legacy id, which may be neither in a damaged profile.
  std::string agent = "claude";
  std::string model = "opus";
  std::string custom_bin;
};

/// The runner that the desk works with. Copies share it, so a change is seen at once everywhere.
class Selection {
 public:
  explicit Selection(Choice choice = {})
      : choice_(std::make_shared<Guarded<Choice>>(std::move(choice))) {}
  /// From the settings. What is missing or cannot be read keeps its default.
  static Selection load(Connection& db);

  /// Takes up the choice that the settings hold now, as after they were replaced whole.
  void reload(Connection& db) { choice_->replace(load(db).chosen()); }

  /// The choice as it was made.
  Choice chosen() const { return choice_->copy(); }
  /// The choice, with `VELLACORD_AGENT` and `VELLACORD_MODEL` in its place where they are set.
  Choice current() const;
  /// The desk's tutor, as every screen shows it and a call that names no runner takes it: the
  /// current choice once the desk is set up, and none before, whatever the settings seed, as that
  /// is nobody's choice.
  std::optional<Choice> of_desk(Connection& db) const;

  /// Stores a new choice and then takes it up, remembering each runner's last model.
  void select(Connection& db, Choice choice);
  /// The same for another runner, with the model that it was last used with or else its default.
  void switch_runner(Connection& db, std::string agent, std::string custom_bin);
  /// The same for another model of the runner in use.
  void switch_model(Connection& db, std::string model);
  /// Stores a choice in the caller's transaction, remembering no model for any runner.
  static void write(Connection& db, const Choice& choice);
  /// Takes up a choice once it is stored.
  void take_up(Choice choice);

 private:
  std::shared_ptr<Guarded<Choice>> choice_;
};

}  // namespace reva::agents
