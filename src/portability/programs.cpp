#include "portability/programs.hpp"

#include <tuple>

#include "agents/configuration.hpp"
#include "base/error.hpp"
#include "base/lists.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "custom/store.hpp"
#include "domain/classes/tutor.hpp"
#include "portability/steering.hpp"
#include "storage/config.hpp"
#include "storage/setup.hpp"

namespace reva::domain::portability {
namespace {

using agents::configuration::RunnerConfiguration;
using custom::CourseBrief;
using OwnTutors = std::map<std::string, TutorPreference, std::less<>>;

std::string custom_setup_key() {
  return agents::configuration::setup_key(agents::RunnerId::CustomCli);
}

std::optional<RunnerConfiguration> custom_setup(Connection& db) {
  return db::get_config(db, custom_setup_key()).and_then(json::try_read<RunnerConfiguration>);
}

template <class Map>
auto value_of(const Map& map, std::string_view key) -> typename Map::mapped_type {
  const auto found = map.find(key);
  return found == map.end() ? typename Map::mapped_type{} : found->second;
}

/// Collects what was left out, each once.
class LeftOut {
 public:
  /// Where the archive's value gave way to this desk's: a blank one named nothing.
  void add(std::string_view brought, std::string what) {
    if (text::is_blank(brought) || lists::contains(names_, what)) return;
    names_.push_back(std::move(what));
  }
  std::vector<std::string> take() { return std::move(names_); }

 private:
  std::vector<std::string> names_;
};

void keep_setting(Connection& db, std::string_view key, const std::optional<std::string>& kept,
                  std::string_view name, LeftOut& left_out) {
  const auto brought = db::get_config(db, key);
  if (brought == kept) return;
  kept ? db::set_config(db, key, *kept) : db::remove_config(db, key);
  left_out.add(brought.value_or(""), std::string{name});
}

/// The custom runner's setup keeps the archive's models, but not its command.
void keep_setup_command(Connection& db, const std::optional<std::string>& kept, LeftOut& left_out) {
  auto setup = custom_setup(db);
  const auto command = kept.value_or("");
  if (!setup || setup->custom_command == command) return;
  left_out.add(setup->custom_command, std::string{setup_command_name});
  setup->custom_command = command;
  db::set_config(db, custom_setup_key(), json::write(*setup));
}

void add_changes(LeftOut& left_out, std::string_view whose, const TutorPreference& brought,
                 const TutorPreference& kept) {
  for (auto& change : tutor_changes(whose, brought, kept)) {
    left_out.add(change.brought, std::move(change.what));
  }
}

/// A row that is the learner's choice on neither side, as a seeded course never taken, is no change
/// of theirs: it takes this desk's row back unseen, whatever the groups taken.
void keep_class_tutors(Connection& db, const DeskTutors& kept, bool taken, const ClassNames& names,
                       LeftOut& left_out) {
  const auto brought_choices = classes::chosen_courses(db);
  using Program = std::tuple<std::string, std::string, std::string, std::string>;
  for (const auto& [subject, agent, model, command] :
       db.all<Program>("SELECT subject_id, agent, model, custom_agent_bin FROM classroom_programs "
                       "ORDER BY subject_id")) {
    const bool chosen = kept.chose(subject) || brought_choices.contains(subject);
    if (chosen && taken) continue;
    const auto& desk = chosen ? kept.of(subject) : kept.untaken(subject);
    const TutorPreference brought{agent, model, command};
    if (same_tutor(brought, desk)) continue;
    db.run(
        "UPDATE classroom_programs SET agent = ?2, model = ?3, custom_agent_bin = ?4 "
        "WHERE subject_id = ?1",
        subject, desk.provider, desk.model, desk.custom_agent_bin.value_or(""));
    if (chosen) add_changes(left_out, class_tutor_of(names(subject)), brought, desk);
  }
}

TutorPreference brief_tutor(const CourseBrief& brief) {
  return {brief.agent, brief.model, brief.custom_agent_bin};
}

/// A brief that does not read names nothing that runs, and is left as it stands. One of a class
/// this desk does not have names no tutor, which is the learner's chosen one.
void keep_own_class_tutors(Connection& db, const OwnTutors& kept, const ClassNames& names,
                           LeftOut& left_out) {
  using Own = std::tuple<std::string, std::string>;
  for (const auto& [id, text] :
       db.all<Own>("SELECT id, brief_json FROM custom_courses ORDER BY id")) {
    auto brief = json::try_read<CourseBrief>(text);
    if (!brief) continue;
    const auto desk = value_of(kept, id);
    const auto brought = brief_tutor(*brief);
    if (same_tutor(brought, desk)) continue;
    add_changes(left_out, class_tutor_of(names(id)), brought, desk);
    brief->agent = desk.provider;
    brief->model = desk.model;
    brief->custom_agent_bin = desk.custom_agent_bin.value_or("");
    db.run("UPDATE custom_courses SET brief_json = ?2 WHERE id = ?1", id, json::write(*brief));
  }
}

/// The tutor cells of a table's rows, by the row's id, with the row's course where the table
/// keeps it apart.
using CellRow = std::tuple<std::string, std::string, std::optional<std::string>>;
std::vector<CellRow> tutor_rows(Connection& db, const TutorColumn& where) {
  return db.all<CellRow>(fmt::format("SELECT t.id, t.{}, {} FROM {} t ORDER BY t.id", where.column,
                                     where.course, where.table));
}

/// The tutors this desk's own cell of the row holds, none where it has none or it does not read.
RecordCell::Tutors desk_tutors(const TutorColumn& where, const std::string* desk_text) {
  if (desk_text == nullptr) return {};
  return RecordCell::try_read(where.record, *desk_text)
      .transform(&RecordCell::tutors)
      .value_or(RecordCell::Tutors{});
}

/// Every cell is read as its record and written again as the desk writes that record, so that
/// whatever reads it later reads what was decided here.
void keep_tutor_cells(Connection& db, const TutorColumn& where,
                      const std::map<std::string, std::string, std::less<>>& kept, bool taken,
                      const DeskTutors& tutors, const ClassNames& names, LeftOut& left_out) {
  for (const auto& [id, text, course] : tutor_rows(db, where)) {
    const auto desk_text = kept.find(id);
    const auto* own = desk_text == kept.end() ? nullptr : &desk_text->second;
    // A cell just as this desk has it holds this desk's tutors already, as the desk wrote them.
    if (own != nullptr && *own == text) continue;
    auto cell = RecordCell::read(where, id, text);
    if (!taken) {
      const auto desk = desk_tutors(where, own);
      const auto named = (course ? course : cell.course()).value_or("");
      for (const auto& [place, brought] : cell.tutors()) {
        const auto found = desk.find(place);
        const auto& keep = found == desk.end() ? tutors.of(named) : found->second;
        if (same_tutor(brought, keep)) continue;
        cell.set(place, keep);
        const auto whose =
            where.of_lessons() ? lessons_tutor_of(names(named)) : class_tutor_of(names(named));
        add_changes(left_out, whose, brought, keep);
      }
    }
    if (auto written = cell.text(); written != text) {
      db.run(fmt::format("UPDATE {} SET {} = ?2 WHERE id = ?1", where.table, where.column), id,
             written);
    }
  }
}

/// The schema keeps a lesson's record as it was prepared, and as it ended once done: the tutor
/// it names is written past that guard, as the restore writes it.
class TriggersOff {
 public:
  explicit TriggersOff(Connection& db) : db_(db) { db.enable_triggers(false); }
  TriggersOff(const TriggersOff&) = delete;
  TriggersOff& operator=(const TriggersOff&) = delete;
  ~TriggersOff() {
    try {
      db_.enable_triggers(true);
    } catch (const std::exception& failure) {
      log::warn("the database's triggers could not be turned on again: {}", failure.what());
    }
  }

 private:
  Connection& db_;
};

}  // namespace

void take_chosen_tutors(Connection& db) {
  const DeskTutors tutors{db};
  const TriggersOff records_too{db};
  for (const auto& where : tutor_columns) {
    for (const auto& [id, text, course] : tutor_rows(db, where)) {
      auto cell = RecordCell::try_read(where.record, text);
      if (!cell) continue;
      const auto named = (course ? course : cell->course()).value_or("");
      bool changed = false;
      for (const auto& [place, held] : cell->tutors()) {
        const auto& chosen = tutors.of(named);
        if (same_tutor(held, chosen)) continue;
        cell->set(place, chosen);
        changed = true;
      }
      if (!changed) continue;
      db.run(fmt::format("UPDATE {} SET {} = ?2 WHERE id = ?1", where.table, where.column), id,
             cell->text());
    }
  }
}

DeskPrograms::DeskPrograms(Connection& db)
    : setup_command_(custom_setup(db).transform(
          [](const RunnerConfiguration& setup) { return setup.custom_command; })),
      tutors_(db) {
  for (const auto& setting : steering_settings) {
    settings_.emplace(setting.key, db::get_config(db, setting.key));
  }
  using Brief = std::pair<std::string, std::string>;
  for (const auto& [id, text] : db.all<Brief>("SELECT id, brief_json FROM custom_courses")) {
    if (auto brief = json::try_read<CourseBrief>(text)) {
      own_class_tutors_.emplace(id, brief_tutor(*brief));
    }
  }
  for (const auto& where : tutor_columns) {
    auto& cells = tutor_cells_[&where];
    for (auto& [id, text, course] : tutor_rows(db, where)) {
      cells.emplace(std::move(id), std::move(text));
    }
  }
}

std::vector<std::string> DeskPrograms::put_back(Connection& db, const Taken& taken) const {
  LeftOut left_out;
  const auto names = ClassNames::of(db);
  const auto keep_group = [&](bool Taken::*group) {
    if (taken.*group) return;
    for (const auto& setting : steering_settings) {
      if (setting.group != group) continue;
      keep_setting(db, setting.key, settings_.at(setting.key), setting.name, left_out);
    }
  };
  keep_group(&Taken::programs);
  if (!taken.programs && !tutors_.set_up()) db::forget_set_up(db);
  if (!taken.programs) keep_setup_command(db, setup_command_, left_out);
  keep_class_tutors(db, tutors_, taken.programs, names, left_out);
  if (!taken.programs) keep_own_class_tutors(db, own_class_tutors_, names, left_out);
  for (const auto& where : tutor_columns) {
    keep_tutor_cells(db, where, tutor_cells_.at(&where), taken.programs, tutors_, names, left_out);
  }
  keep_group(&Taken::search);
  keep_group(&Taken::spending);
  return left_out.take();
}

}  // namespace reva::domain::portability
