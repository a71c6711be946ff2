#include "portability/programs.hpp"

#include <tuple>

#include "agents/configuration.hpp"
#include "base/error.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "custom/store.hpp"
#include "portability/steering.hpp"
#include "storage/config.hpp"

namespace reva::domain::portability {
namespace {

using agents::configuration::RunnerConfiguration;
using custom::CourseBrief;
using Commands = DeskPrograms::Commands;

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

void keep_class_commands(Connection& db, const Commands& kept, const ClassNames& names,
                         LeftOut& left_out) {
  using Program = std::tuple<std::string, std::string>;
  for (const auto& [subject, brought] : db.all<Program>(
           "SELECT subject_id, custom_agent_bin FROM classroom_programs ORDER BY subject_id")) {
    const auto command = value_of(kept, subject);
    if (brought == command) continue;
    db.run("UPDATE classroom_programs SET custom_agent_bin = ?2 WHERE subject_id = ?1", subject,
           command);
    left_out.add(brought, command_name(names(subject)));
  }
}

/// A brief that does not read names nothing that runs, and is left as it stands.
void keep_own_class_commands(Connection& db, const Commands& kept, const ClassNames& names,
                             LeftOut& left_out) {
  using Own = std::tuple<std::string, std::string>;
  for (const auto& [id, text] :
       db.all<Own>("SELECT id, brief_json FROM custom_courses ORDER BY id")) {
    auto brief = json::try_read<CourseBrief>(text);
    const auto command = value_of(kept, id);
    if (!brief || brief->custom_agent_bin == command) continue;
    left_out.add(brief->custom_agent_bin, command_name(names(id)));
    brief->custom_agent_bin = command;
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

/// Every cell is read as its record and written again as the desk writes that record, so that
/// whatever reads it later reads what was decided here.
void keep_tutor_commands(Connection& db, const TutorColumn& where,
                         const std::map<std::string, std::string, std::less<>>& kept, bool taken,
                         const ClassNames& names, LeftOut& left_out) {
  for (const auto& [id, text, course] : tutor_rows(db, where)) {
    auto cell = RecordCell::read(where, id, text);
    const auto desk_text = kept.find(id);
    // A cell just as this desk has it holds this desk's commands already.
    if (!taken && (desk_text == kept.end() || desk_text->second != text)) {
      const auto desk = desk_text == kept.end()
                            ? RecordCell::Commands{}
                            : RecordCell::try_read(where.record, desk_text->second)
                                  .transform(&RecordCell::commands)
                                  .value_or(RecordCell::Commands{});
      for (const auto& [place, brought] : cell.commands()) {
        const auto command = value_of(desk, place);
        cell.set(place, command);
        if (brought == command) continue;
        const auto named = course ? course : cell.course();
        left_out.add(brought.value_or(""), command_name(names(named.value_or(""))));
      }
    }
    if (auto written = cell.text(); written != text) {
      db.run(fmt::format("UPDATE {} SET {} = ?2 WHERE id = ?1", where.table, where.column), id,
             written);
    }
  }
}

}  // namespace

DeskPrograms::DeskPrograms(Connection& db)
    : setup_command_(custom_setup(db).transform(
          [](const RunnerConfiguration& setup) { return setup.custom_command; })) {
  for (const auto& setting : steering_settings) {
    settings_.emplace(setting.key, db::get_config(db, setting.key));
  }
  using Command = std::pair<std::string, std::string>;
  for (auto& [subject, command] :
       db.all<Command>("SELECT subject_id, custom_agent_bin FROM classroom_programs")) {
    class_commands_.emplace(std::move(subject), std::move(command));
  }
  for (const auto& [id, text] : db.all<Command>("SELECT id, brief_json FROM custom_courses")) {
    if (auto brief = json::try_read<CourseBrief>(text)) {
      own_class_commands_.emplace(id, std::move(brief->custom_agent_bin));
    }
  }
  for (const auto& where : tutor_columns) {
    auto& commands = tutor_cells_[&where];
    for (auto& [id, text, course] : tutor_rows(db, where)) {
      commands.emplace(std::move(id), std::move(text));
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
  if (!taken.programs) {
    keep_setup_command(db, setup_command_, left_out);
    keep_class_commands(db, class_commands_, names, left_out);
    keep_own_class_commands(db, own_class_commands_, names, left_out);
  }
  for (const auto& where : tutor_columns) {
    keep_tutor_commands(db, where, tutor_cells_.at(&where), taken.programs, names, left_out);
  }
  keep_group(&Taken::search);
  keep_group(&Taken::spending);
  return left_out.take();
}

}  // namespace reva::domain::portability
