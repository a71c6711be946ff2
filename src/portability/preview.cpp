#include "portability/preview.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "agents/configuration.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "classroom/views/active_sessions.hpp"
#include "custom/store.hpp"
#include "portability/record_cells.hpp"
#include "portability/steering.hpp"
#include "portability/tutors.hpp"
#include "storage/config.hpp"
#include "storage/setup.hpp"

namespace reva::domain::portability {
namespace {

using Row = std::span<const Cell>;

/// This desk's tutor of a class on a desk never set up, whose classes, enrolments under way and
/// lessons not yet done take the one chosen there: the tutor it seeds is no choice of the
/// learner's.
constexpr std::string_view chosen_at_setup = "the tutor you choose at the setup";

/// Hands each row of an archive's table to `each`, with a reader of its text cells by column.
template <class Each>
void each_row(const Archive& archive, std::string_view name, const Each& each) {
  const auto table = archive.tables.find(name);
  if (table == archive.tables.end()) return;
  const auto& columns = table->second.columns;
  for_each_row(table->second, [&](Row row) {
    const auto text = [&](std::string_view column) -> std::string {
      const auto at = std::ranges::find(columns, column);
      if (at == columns.end() || static_cast<std::size_t>(at - columns.begin()) >= row.size()) {
        return "";
      }
      const auto* value = row[at - columns.begin()].as<std::string>();
      return value ? *value : "";
    };
    each(text);
  });
}

/// Lists each setting once: where lessons of one class name several values, all of them.
class Listing {
 public:
  void add(std::vector<SteeringValue>& group, std::string what, std::string archived,
           std::optional<std::string> kept) {
    if (text::is_blank(archived) || archived == kept.value_or("")) return;
    const auto listed = std::ranges::find(group, what, &SteeringValue::what);
    if (listed == group.end()) {
      group.push_back({std::move(what), std::move(archived), std::move(kept)});
    } else if (!lists::contains(text::split(listed->archived, values_apart), archived)) {
      listed->archived += fmt::format("{}{}", values_apart, archived);
    }
  }

  void add(std::vector<SteeringValue>& group, std::string_view whose,
           const TutorPreference& archived, const TutorPreference& kept) {
    for (auto& change : tutor_changes(whose, archived, kept)) {
      add(group, std::move(change.what), std::move(change.brought), std::move(change.kept));
    }
  }

  /// A tutor that waits for the setup, where the desk has none of the learner's to keep.
  void add_awaiting(std::vector<SteeringValue>& group, std::string_view whose,
                    const TutorPreference& archived) {
    for (auto& change : tutor_changes(whose, archived, {})) {
      add(group, std::move(change.what), std::move(change.brought), std::string{chosen_at_setup});
    }
  }

 private:
  static constexpr std::string_view values_apart = "; ";
};

std::string setup_command(std::string_view text) {
  const auto setup = json::try_read<agents::configuration::RunnerConfiguration>(text);
  return setup ? setup->custom_command : "";
}

std::vector<SteeringValue>& group_of(Preview& preview, const SteeringSetting& setting) {
  return setting.group == &Taken::programs ? preview.programs
         : setting.group == &Taken::search ? preview.search
                                           : preview.spending;
}

/// The archive's settings alone, in a database of their own, for the desk's readers to read.
Connection settings_of(const Archive& archive) {
  Connection brought{":memory:"};
  brought.run_script("CREATE TABLE config (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
  each_row(archive, "config", [&](const auto& text) {
    brought.run("INSERT OR REPLACE INTO config (key, value) VALUES (?1, ?2)", text("key"),
                text("value"));
  });
  return brought;
}

/// A setting as the desk's reader of it takes it; as it is stored where the reader cannot read it.
std::optional<std::string> read_as_the_desk(Connection& db, const SteeringSetting& setting,
                                            const SettingReaders& readers) {
  const auto& reader = readers.at(setting.key);
  try {
    return reader(db);
  } catch (const std::exception&) {
    return db::get_config(db, setting.key);
  }
}

/// Each setting is shown as the desk reads it, so that one the archive lacks and this desk has
/// set, which a group taken would take away, is shown too: a budget among them. A desk never set
/// up has no tutor of its own to show, only the one the setup will choose.
void list_settings(Connection& db, const Archive& archive, const SettingReaders& readers,
                   const DeskTutors& tutors, Preview& preview, Listing& listing) {
  const auto setup_key = agents::configuration::setup_key(agents::RunnerId::CustomCli);
  each_row(archive, "config", [&](const auto& text) {
    const auto key = text("key");
    if (key == "escape_phrase") preview.escape_phrase = text("value");
    if (key == "kiosk_level") preview.enforcement_level = text("value");
    if (key == setup_key) {
      listing.add(preview.programs, std::string{setup_command_name}, setup_command(text("value")),
                  db::get_config(db, setup_key).transform(setup_command));
    }
  });
  auto brought = settings_of(archive);
  for (const auto& setting : steering_settings) {
    const auto archived = shown(setting, read_as_the_desk(brought, setting, readers));
    if (setting.of_desk_tutor && !tutors.set_up()) {
      // Nor is an archive's tutor anyone's choice where its own desk was never set up.
      if (db::set_up(brought)) {
        listing.add(group_of(preview, setting), std::string{setting.name}, archived,
                    std::string{chosen_at_setup});
      }
      continue;
    }
    const auto desk = read_as_the_desk(db, setting, readers);
    const auto kept = shown(setting, desk);
    if (archived == kept) continue;
    auto& group = group_of(preview, setting);
    group.push_back({std::string{setting.name}, archived,
                     desk || !kept.empty() ? std::optional{kept} : std::nullopt});
  }
}

/// The labels of the archive's own classes, which the class list gives them once they are in.
ClassNames archived_names(const Archive& archive) {
  ClassNames::Labels own;
  each_row(archive, "custom_courses", [&](const auto& text) {
    if (auto label = ClassNames::own_label(text("draft_json"))) own.emplace(text("id"), *label);
  });
  return ClassNames{std::move(own)};
}

/// The courses whose tutor the archive holds as the learner's choice, as the desk reads a class's
/// tutor: those of its classes and own classes, and each programme it turned on.
std::set<std::string, std::less<>> archived_choices(const Archive& archive) {
  std::set<std::string, std::less<>> chosen;
  each_row(archive, "classes", [&](const auto& text) { chosen.insert(text("course_id")); });
  each_row(archive, "custom_courses", [&](const auto& text) { chosen.insert(text("id")); });
  const auto programs = archive.tables.find("classroom_programs");
  if (programs == archive.tables.end()) return chosen;
  const auto& columns = programs->second.columns;
  const auto subject_at = std::ranges::find(columns, "subject_id") - columns.begin();
  const auto enabled_at = std::ranges::find(columns, "enabled") - columns.begin();
  for_each_row(programs->second, [&](Row row) {
    const auto at = [&](std::ptrdiff_t place) {
      return static_cast<std::size_t>(place) < row.size() ? &row[place] : nullptr;
    };
    const auto* subject = at(subject_at);
    const auto* enabled = at(enabled_at);
    const auto* name = subject ? subject->as<std::string>() : nullptr;
    const auto* on = enabled ? enabled->as<std::int64_t>() : nullptr;
    const auto* on_unsigned = enabled ? enabled->as<std::uint64_t>() : nullptr;
    if (name && ((on && *on != 0) || (on_unsigned && *on_unsigned != 0))) chosen.insert(*name);
  });
  return chosen;
}

/// A course whose tutor neither the archive nor this desk holds as a choice is no row of the sheet.
void list_class_tutors(Connection& db, const Archive& archive, const ClassNames& names,
                       const DeskTutors& tutors, Preview& preview, Listing& listing) {
  const auto chosen = archived_choices(archive);
  each_row(archive, "classroom_programs", [&](const auto& text) {
    const auto subject = text("subject_id");
    if (!chosen.contains(subject) && !tutors.chose(subject)) return;
    const auto whose = class_tutor_of(names(subject));
    const TutorPreference archived{text("agent"), text("model"), text("custom_agent_bin")};
    tutors.set_up() ? listing.add(preview.programs, whose, archived, tutors.of(subject))
                    : listing.add_awaiting(preview.programs, whose, archived);
  });
  each_row(archive, "custom_courses", [&](const auto& text) {
    const auto id = text("id");
    const auto brief = json::try_read<custom::CourseBrief>(text("brief_json"));
    if (!brief) return;
    // A brief that names no tutor takes the learner's chosen one.
    auto kept = db.first<std::string>("SELECT brief_json FROM custom_courses WHERE id = ?1", id)
                    .and_then(json::try_read<custom::CourseBrief>)
                    .transform([](const custom::CourseBrief& own) {
                      return TutorPreference{own.agent, own.model, own.custom_agent_bin};
                    })
                    .value_or(TutorPreference{});
    const TutorPreference archived{brief->agent, brief->model, brief->custom_agent_bin};
    if (text::is_blank(kept.provider) && !tutors.set_up()) {
      listing.add_awaiting(preview.programs, class_tutor_of(names(id)), archived);
      return;
    }
    if (text::is_blank(kept.provider)) {
      kept.provider = tutors.chosen().provider;
      kept.model = tutors.chosen().model;
    }
    listing.add(preview.programs, class_tutor_of(names(id)), archived, kept);
  });
}

/// The tutors named in a class's settings and in its lessons, read as the records that preparing
/// them reads.
void list_tutor_cells(const Archive& archive, const ClassNames& names, const DeskTutors& tutors,
                      Preview& preview, Listing& listing) {
  std::map<std::string, std::string, std::less<>> class_courses;
  each_row(archive, "classes",
           [&](const auto& text) { class_courses.emplace(text("id"), text("course_id")); });
  for (const auto& where : tutor_columns) {
    each_row(archive, where.table, [&](const auto& text) {
      const auto cell = RecordCell::try_read(where.record, text(where.column));
      if (!cell) return;
      auto course = cell->course().value_or(text("course_id"));
      if (const auto owner = class_courses.find(text("class_id")); owner != class_courses.end()) {
        course = owner->second;
      }
      const auto whose =
          where.of_lessons() ? lessons_tutor_of(names(course)) : class_tutor_of(names(course));
      for (const auto& [place, tutor] : cell->tutors()) {
        tutors.set_up() ? listing.add(preview.programs, whose, tutor, tutors.of(course))
                        : listing.add_awaiting(preview.programs, whose, tutor);
      }
    });
  }
}

/// The lessons that the learner paused here, as the class list shows them.
std::vector<PausedLesson> paused_lessons(Connection& db) {
  std::vector<PausedLesson> paused;
  for (const auto& lesson : classroom::active_sessions(db)) {
    if (lesson.lifecycle != enums::name(sessions::Status::Paused)) continue;
    paused.push_back({lesson.label, lesson.title});
  }
  return paused;
}

}  // namespace

Preview preview(Connection& db, const Archive& archive, const SettingReaders& readers) {
  Preview preview{.summary = summarize(archive)};
  Listing listing;
  const DeskTutors tutors{db};
  list_settings(db, archive, readers, tutors, preview, listing);
  const auto names = archived_names(archive);
  list_class_tutors(db, archive, names, tutors, preview, listing);
  list_tutor_cells(archive, names, tutors, preview, listing);
  preview.paused_lessons = paused_lessons(db);
  return preview;
}

}  // namespace reva::domain::portability
